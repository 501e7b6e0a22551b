#!/usr/bin/python3
"""check-info-peers.py CHECK DIR...: the counts of kivrel-check --json's info object against what
lib3ds and assimp load from the same files, every .3ds file under the DIRs (the real models of
Debian's assimp-testmodels, the samples).

- lib3ds (`3dsdump -t`): the meshes, and their vertices and faces, added up.
- assimp (`assimp info -r`, its import without post-processing, which would join, split and drop
  faces of its own): the faces, lights and cameras; the materials, but for the one assimp adds
  (%%%DEFAULT) where faces name none. Not its meshes: it makes one of each material of a mesh.

A file either reader fails on is left out, saying so; one that neither loads fails the run only
if none is compared. Without 3dsdump or assimp the comparison is skipped (exit status 77)."""

import json
import os
import re
import shutil
import subprocess
import sys

TIMEOUT = 20


def inputs(dirs):
    for top in dirs:
        for root, _, names in os.walk(top):
            for name in sorted(names):
                if name.lower().endswith(".3ds"):
                    yield os.path.join(root, name)


def run(argv):
    try:
        done = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        return None
    return done.stdout.decode("utf-8", "replace") if done.returncode == 0 else None


def lib3ds(path):
    text = run(["3dsdump", "-t", path])
    if text is None:
        return None
    meshes = vertices = faces = 0
    for line in text.splitlines():
        found = re.match(r"\s+\S.* vertices=(\d+) faces=(\d+)$", line)
        if found:
            meshes += 1
            vertices += int(found.group(1))
            faces += int(found.group(2))
    return {"meshes": meshes, "vertices": vertices, "faces": faces}


def assimp(path):
    text = run(["assimp", "info", path, "-r"])
    if text is None:
        return None
    counts = {}
    for key, name in (("Faces", "faces"), ("Lights", "lights"), ("Cameras", "cameras"),
                      ("Materials", "materials")):
        found = re.search(rf"^{key}:\s+(\d+)$", text, re.M)
        if not found:
            return None
        counts[name] = int(found.group(1))
    counts["default_material"] = "%%%DEFAULT" in text
    return counts


def main():
    program, dirs = sys.argv[1], sys.argv[2:]
    if not shutil.which("3dsdump") or not shutil.which("assimp"):
        print("3dsdump or assimp is not installed (lib3ds-dev, assimp-utils): not compared")
        sys.exit(77)
    compared = 0
    failed = []
    for path in inputs(dirs):
        check = subprocess.run([program, "--json", path], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               timeout=TIMEOUT)
        if check.returncode not in (0, 1):
            failed.append(f"{path}: {program} exits with {check.returncode}")
            continue
        summary = json.loads(check.stdout.decode("utf-8").splitlines()[-1])
        if "info" not in summary:
            failed.append(f"{path}: no info in the summary")
            continue
        ours = summary["info"]["counts"]
        theirs = lib3ds(path)
        if theirs is None:
            print(f"{path}: lib3ds does not load it: left out")
        else:
            for key, value in theirs.items():
                if ours[key] != value:
                    failed.append(f"{path}: {key} {ours[key]}, lib3ds {value}")
            compared += 1
        theirs = assimp(path)
        if theirs is None:
            print(f"{path}: assimp does not load it: left out")
        else:
            materials = theirs["materials"] - theirs.pop("default_material")
            theirs["materials"] = materials
            for key, value in theirs.items():
                if ours[key] != value:
                    failed.append(f"{path}: {key} {ours[key]}, assimp {value}")
            compared += 1
    for line in failed:
        print(line)
    if failed or not compared:
        sys.exit(f"{len(failed)} differences, {compared} comparisons")
    print(f"{compared} comparisons of the info's counts with lib3ds and assimp, no difference")


if __name__ == "__main__":
    main()
