#!/usr/bin/python3
"""flipped-ids.py CHECK REPAIR DUMP: a container's id with one bit flipped is found and restored.

In every 3DS model of Debian's assimp-testmodels, each face list (4120), object (4000) and
editor (3D3D) that kivrel-dump lists gets each of its id's 16 bits flipped in turn. Where the
flipped id is a leaf to the reader (not itself a container's id), kivrel-check must report
unknown-container at that chunk, and kivrel-repair's copy must be the model byte for byte, so that
every reader loads from it all the faces it loads from the model. The readers' faces are counted
on the model and on the inputs flipped as a bit flip most often leaves them (4160, 4040, 3D7D) by
assimp's `assimp info` and lib3ds's `3dsdump -t`, and printed beside the counts. Without
assimp-testmodels the sweep is skipped (exit status 77), saying so; without a reader its counts
are left out."""

import glob
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

MODELS = "/usr/share/assimp/models/3DS"
IDS = {0x4120: 0x4160, 0x4000: 0x4040, 0x3D3D: 0x3D7D}


def run(argv):
    try:
        return subprocess.run(argv, capture_output=True, text=True, errors="replace", timeout=20)
    except subprocess.TimeoutExpired:
        return None


def assimp_faces(path):
    if not shutil.which("assimp"):
        return None
    done = run(["assimp", "info", path])
    if done is None or done.returncode != 0:
        return "refused"
    match = re.search(r"^Faces:\s+(\d+)", done.stdout, re.M)
    return int(match.group(1)) if match else 0


def lib3ds_faces(path):
    if not shutil.which("3dsdump"):
        return None
    done = run(["3dsdump", "-t", path])
    if done is None:
        return "hung"
    if done.returncode != 0:
        return "failed"
    return sum(int(n) for n in re.findall(r" vertices=\d+ faces=(\d+)", done.stdout))


def walked_into(dump, path, at):
    """Whether the walk goes into the chunk at at, as kivrel-dump reads it: its id is a container's,
    and lines other than its detail stand under it (sub-chunks, or where they break)."""
    items = [json.loads(line) for line in run([dump, "--json-lines", path]).stdout.splitlines()]
    index = next((item["index"] for item in items if item.get("kind") == "chunk" and item.get("offset") == at), None)
    return index is not None and any(item.get("parent") == index and item.get("kind") != "detail" for item in items)


def main():
    check, repair, dump = sys.argv[1:4]
    models = sorted(glob.glob(MODELS + "/*.3[dD][sS]"))
    if not models:
        print(f"flipped-ids sweep skipped: not installed: {MODELS} (assimp-testmodels)")
        return 77
    failures = []
    flips = restored = not_leaves = 0
    work = tempfile.mkdtemp()
    try:
        flipped, copy = os.path.join(work, "in.3ds"), os.path.join(work, "out.3ds")
        for model in models:
            data = open(model, "rb").read()
            items = [json.loads(line) for line in run([dump, "--json-lines", model]).stdout.splitlines()]
            chunks = [item for item in items if item.get("kind") == "chunk"]
            name = os.path.basename(model)
            readers = {"assimp": assimp_faces(model), "lib3ds": lib3ds_faces(model)}
            for chunk in chunks:
                at, id_ = chunk["offset"], chunk["id"]
                if id_ not in IDS:
                    continue
                for bit in range(16):
                    to = id_ ^ (1 << bit)
                    damaged = bytearray(data)
                    struct.pack_into("<H", damaged, at, to)
                    open(flipped, "wb").write(damaged)
                    flips += 1
                    if walked_into(dump, flipped, at):
                        not_leaves += 1
                        continue
                    found = run([check, "--json", flipped]).stdout
                    if not any(json.loads(line).get("check") == "unknown-container" and json.loads(line).get("offset") == at
                               for line in found.splitlines()):
                        failures.append(f"{name} #{at:X} [{id_:04x}] as {to:04x}: no unknown-container finding there")
                        continue
                    if os.path.exists(copy):
                        os.unlink(copy)
                    run([repair, "-f", "-o", copy, flipped])
                    if not os.path.exists(copy) or open(copy, "rb").read() != data:
                        failures.append(f"{name} #{at:X} [{id_:04x}] as {to:04x}: the copy is not the model")
                        continue
                    restored += 1
                    if to == IDS[id_]:
                        said = ", ".join(f"{reader} {readers[reader]} -> {count(flipped)}"
                                         for reader, count in (("assimp", assimp_faces), ("lib3ds", lib3ds_faces))
                                         if readers[reader] is not None)
                        print(f"{name} #{at:X} [{id_:04x}] as {to:04x}: restored; faces of the model -> of the flipped "
                              f"input: {said}")
    finally:
        shutil.rmtree(work)
    print(f"flipped-ids sweep: {flips} flips of {len(models)} models' face lists, objects and editors: "
          f"{not_leaves} into another container's id (left to the walk), {restored} found and restored to the "
          f"model byte for byte")
    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
