#!/usr/bin/python3
"""diff-assimp.py DIFF DIR...: kivrel-diff's summary of a round trip held against assimp.

Every .3ds file under the DIRs (the real models: tests/sweep/real-models.txt) is written again
by `assimp export MODEL out.3ds`, and `kivrel-diff --json MODEL out.3ds` compares the two. The
summary's counts of each side are held against what `assimp info` reads of that side: cameras and
lights on both; materials on both, where assimp adds a default material to a file that has none
and joins materials alike in all but their name (so it holds no more than the file, and one at least);
on the side assimp wrote, which holds a mesh for each object it made, meshes and faces too. (On
the input side assimp builds its meshes from the keyframer's nodes and by material, so their
counts are its own.) Where lib3ds's 3dsdump is there too, both sides' meshes, vertices, faces,
materials, cameras and lights are held against what it reads, which is the file as written. And
every object pairs with its counterpart: no more objects are added or
removed than the counts part by, but for an object whose faces lie in several materials, which
assimp writes as one object for each. assimp-utils is a test tool only: without it the test is skipped
(exit status 77), saying so."""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

DUMP = None  # kivrel-dump, beside DIFF

INFO = {"Meshes": "meshes", "Materials": "materials", "Cameras": "cameras", "Lights": "lights", "Faces": "faces"}


def assimp_info(path):
    run = subprocess.run(["assimp", "info", path], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=60)
    counts = {}
    for line in run.stdout.decode("utf-8", "replace").splitlines():
        found = re.match(r"^(\w+):\s+(\d+)\s*$", line)
        if found and found.group(1) in INFO and INFO[found.group(1)] not in counts:
            counts[INFO[found.group(1)]] = int(found.group(2))
        # The list of meshes: "    0 (name): [vertices / bones / faces | primitive types]".
        found = re.match(r"^\s+\d+ \(.*\): \[\d+ / \d+ / \d+ \| (.*)\]\s*$", line)
        if found and "triangle" not in found.group(1):
            counts["line_meshes"] = counts.get("line_meshes", 0) + 1
    return counts if run.returncode == 0 else None


def lib3ds_counts(path):
    run = subprocess.run(["3dsdump", "-m", "-t", "-c", "-l", path], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, timeout=60)
    if run.returncode != 0:
        return None
    counts = {"meshes": 0, "vertices": 0, "faces": 0, "materials": 0, "cameras": 0, "lights": 0}
    section = None
    for line in run.stdout.decode("latin-1").splitlines():
        if line.startswith("Dumping "):
            section = line[len("Dumping "):].rstrip(":")
            continue
        mesh = re.match(r"^  .* vertices=(\d+) faces=(\d+)$", line)
        if section == "meshes" and mesh:
            counts["meshes"] += 1
            counts["vertices"] += int(mesh.group(1))
            counts["faces"] += int(mesh.group(2))
        elif section in ("materials", "cameras", "lights") and re.match(r"^  name:", line):
            counts[section] += 1
    return counts


def split_objects(model):
    """The objects of MODEL whose mesh's faces lie in more than one material, from kivrel-dump."""
    run = subprocess.run([DUMP, "--scene", "--json", model], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                         timeout=120)
    scene = json.loads(run.stdout.decode("utf-8"))
    split = 0
    for item in scene["objects"]:
        mesh = item.get("mesh") or {}
        groups = sum(1 for group in mesh.get("material_groups", []) if group["faces"])
        split += groups + (1 if mesh.get("faces_in_no_material") else 0) > 1
    return split


def models(dirs):
    for top in dirs:
        for root, _, names in os.walk(top):
            for name in sorted(names):
                if name.lower().endswith(".3ds"):
                    yield os.path.join(root, name)


def main():
    global DUMP
    program, dirs = sys.argv[1], sys.argv[2:]
    DUMP = os.path.join(os.path.dirname(os.path.abspath(program)), "kivrel-dump")
    if not shutil.which("assimp"):
        print("assimp (assimp-utils) is not installed: the round trips are not checked")
        sys.exit(77)
    failures, checked = [], 0
    with tempfile.TemporaryDirectory() as scratch:
        for model in models(dirs):
            out = os.path.join(scratch, os.path.basename(model) + ".out.3ds")
            export = subprocess.run(["assimp", "export", model, out], stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL, timeout=120)
            if export.returncode != 0 or not os.path.exists(out):
                continue  # a model assimp cannot write back is no round trip
            run = subprocess.run([program, "--json", model, out], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                 timeout=120)
            if run.returncode not in (0, 1):
                failures.append(f"{model}: exit status {run.returncode}: {run.stderr.decode()[:200]}")
                continue
            lines = [json.loads(line) for line in run.stdout.decode("utf-8").splitlines()]
            summary = lines[-1]["summary"]
            for side, path, written in (("old", model, False), ("new", out, True)):
                theirs = assimp_info(path)
                if theirs is None:
                    failures.append(f"{path}: assimp info fails")
                    continue
                ours = summary[side]
                keys = ["cameras", "lights"] + (["meshes", "faces"] if written else [])
                for key in keys:
                    if ours[key] != theirs.get(key) and key != "meshes":
                        failures.append(f"{path}: {key}: ours {ours[key]}, assimp's {theirs.get(key)}")
                # assimp gives the faces of a mesh that two corners make a line a mesh of their
                # own, as lines: there may be one such mesh for each of the file's.
                if written and not (theirs.get("meshes", 0) - theirs.get("line_meshes", 0) <= ours["meshes"]
                                    <= theirs.get("meshes", 0)):
                    failures.append(f"{path}: meshes: ours {ours['meshes']}, assimp's {theirs.get('meshes')} "
                                    f"({theirs.get('line_meshes', 0)} of them lines)")
                # assimp gives a file without materials a default one, and joins materials that
                # are alike in all but their name into one: it never holds more than the file.
                materials = ours["materials"] if ours["materials"] or not ours["meshes"] else 1
                held = theirs.get("materials", -1)
                if not (1 <= held <= materials if materials else held == 0):
                    failures.append(f"{path}: materials: ours {ours['materials']}, assimp's {theirs.get('materials')}")
            if shutil.which("3dsdump"):
                for side, path in (("old", model), ("new", out)):
                    theirs = lib3ds_counts(path)
                    if theirs is None:
                        continue  # a file lib3ds cannot read has no counts to hold ours against
                    for key, value in theirs.items():
                        if summary[side][key] != value:
                            failures.append(f"{path}: {key}: ours {summary[side][key]}, lib3ds's {value}")
            # Each object pairs with its counterpart, by name or by what it holds.
            objects = [line for line in lines[:-1] if len(line["path"]) == 2 and line["path"][0] == "EDIT3DS"
                       and line.get("name") == "EDIT_OBJECT"]
            added = sum(line["kind"] == "added" for line in objects)
            removed = sum(line["kind"] == "removed" for line in objects)
            old_objects, new_objects = summary["old"]["objects"], summary["new"]["objects"]
            # assimp writes a mesh whose faces lie in several materials (no material counting as
            # one) as one object for each: such an object may go unpaired, its parts added.
            split = split_objects(model)
            if (added - removed != new_objects - old_objects
                    or removed > max(0, old_objects - new_objects) + split):
                failures.append(f"{model}: {removed} objects removed and {added} added, of {old_objects} and "
                                f"{new_objects}, {split} of them in several materials: some did not pair")
            checked += 1
    if failures:
        sys.exit("\n".join(failures))
    if checked == 0:
        sys.exit("no model was written back by assimp")
    print(f"{checked} round trips: the summary's counts are assimp's" +
          (" and lib3ds's" if shutil.which("3dsdump") else " (lib3ds's 3dsdump missing: not held against it)") +
          ", every object paired but those assimp split by material")


main()
