#!/usr/bin/python3
"""validate-repair-json.py REPAIR SCHEMA SAMPLES: kivrel-repair --json on every sample, on cuts of
each at many lengths, on samples with bytes after them, through standard input, writing a copy
and not, and in the runs that fail before reading, gives lines that are each one JSON object
valid against the schema, with a real validator (python3-jsonschema); the last line of every run
is its one summary, whose status is the run's exit status. Before that, the schema itself must
be a valid draft 2020-12 schema and must refuse a few objects that break it, so that a schema
that accepts anything cannot pass."""

import json
import os
import subprocess
import sys
import tempfile

import jsonschema

CUTS = 40  # lengths each sample is cut at, spread over its size


def main():
    program, schema_path, samples = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)

    change = {"format_version": 1, "kind": "change", "offset": 16, "id": 15677, "name": "EDIT3DS",
              "reason": "cut by the file's end", "action": "length 9075 to 4979",
              "text": "#10 [3d3d] EDIT3DS: cut by the file's end: length 9075 to 4979"}
    summary = {"format_version": 1, "kind": "summary", "file": "cut.3ds", "out": "cut.repaired.3ds", "status": 1,
               "changes": 1, "warnings": 0, "size": 5000, "copy_size": 4995,
               "input_holds": {"objects": 1, "meshes": 1, "faces": 12, "materials": 1, "nodes": 0, "bytes": 5000},
               "copy_holds": {"objects": 1, "meshes": 1, "faces": 0, "materials": 1, "nodes": 0, "bytes": 4995}}
    named = {**change, "offset": 4441, "id": 16672, "name": "TRI_FACELIST", "object": "Box06",
             "held": "TRI_MATERIAL \"Brick\" and TRI_SMOOTH", "reason": "its mesh has no vertices left",
             "action": "dropped with TRI_MATERIAL \"Brick\" and TRI_SMOOTH",
             "text": "#1159 [4120] TRI_FACELIST in object \"Box06\": its mesh has no vertices left: dropped with "
                     "TRI_MATERIAL \"Brick\" and TRI_SMOOTH"}
    mended = {**change, "offset": 82, "id": 16672, "name": "TRI_FACELIST", "object": "Box", "check": "face-vertex",
              "reason": "face 0 names vertex 2, past the 2 vertices of its mesh",
              "action": "dropped, count 2 lowered to 1",
              "text": "#52 [4120] TRI_FACELIST in object \"Box\": face 0 names vertex 2, past the 2 vertices of its mesh: "
                      "dropped, count 2 lowered to 1 [face-vertex]"}
    keyed = {**change, "offset": 34, "id": 45088, "name": "position track", "node": "pSphere1_0", "check": "key-count",
             "reason": "its count says 10289153 keys, its body holds 1 key", "action": "count 10289153 lowered to 1",
             "text": "#22 [b020] position track in node \"pSphere1_0\": its count says 10289153 keys, its body holds 1 "
                     "key: count 10289153 lowered to 1 [key-count]"}
    found = {"format_version": 1, "kind": "warning", "copy_offset": 156, "check": "material-missing",
             "reason": "material group of mesh \"Box\" names material \"M\", which no material block defines",
             "text": "the copy's #9C: warning: material group of mesh \"Box\" names material \"M\", which no "
                     "material block defines [material-missing]"}
    refused = {
        "a finding on the copy without its check": {k: v for k, v in found.items() if k != "check"},
        "a finding with offsets in both files": {**found, "offset": 12},
        "a check id that is no id": {**mended, "check": "Face Vertex"},
        "a change without its action": {k: v for k, v in change.items() if k != "action"},
        "a warning with an action": {**change, "kind": "warning"},
        "an id without its name": {k: v for k, v in change.items() if k != "name"},
        "a key nobody documented": {**change, "colour": "red"},
        "another format version": {**change, "format_version": 2},
        "a failure without its error": {k: v for k, v in summary.items() if k not in ("out", "copy_size")} | {"status": 2},
        "a failure that names a copy": {**summary, "status": 2, "error": "x"},
        "a success with an error": {**summary, "error": "x"},
        "a status of 3": {**summary, "status": 3},
        "a failure with what its copy holds": {k: v for k, v in summary.items() if k not in ("out", "copy_size")}
        | {"status": 2, "error": "x"},
        "holdings without their faces": {**summary, "copy_holds": {"objects": 1, "meshes": 1, "materials": 0, "nodes": 0}},
        "a key in the holdings nobody documented": {**summary, "copy_holds": {**summary["copy_holds"], "lights": 2}},
        "an object name that is no text": {**named, "object": 6},
        "a node name that is no text": {**keyed, "node": 6},
    }
    for what, instance in refused.items():
        if validator.is_valid(instance):
            sys.exit(f"the schema accepts {what}")
    for instance in (change, summary, named, mended, keyed, found):
        if not validator.is_valid(instance):
            sys.exit("the schema refuses a valid line: " + str(next(validator.iter_errors(instance)).message))

    lines = 0
    runs = 0
    seen = set()

    def run(args, stdin=None, cwd=None):
        nonlocal lines, runs
        done = subprocess.run([program, "--json"] + args, input=stdin, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, cwd=cwd)
        runs += 1
        output = done.stdout.decode("utf-8").split("\n")
        if output[-1] != "" or len(output) < 2:
            sys.exit(f"{' '.join(args)}: the output does not end with a line: {done.stdout[-200:]!r}")
        objects = [json.loads(line) for line in output[:-1]]
        kinds = [o.get("kind") for o in objects]
        if kinds[-1] != "summary" or kinds.count("summary") != 1:
            sys.exit(f"{' '.join(args)}: not one summary, last: {kinds}")
        if objects[-1]["status"] != done.returncode:
            sys.exit(f"{' '.join(args)}: the summary says {objects[-1]['status']}, the run {done.returncode}")
        for line, instance in zip(output, objects):
            lines += 1
            if "file" in instance:
                instance["file"] = ""  # only a string to the schema; without it more lines are alike
            key = json.dumps(instance, sort_keys=True)
            if key in seen:
                continue
            seen.add(key)
            errors = sorted(validator.iter_errors(instance), key=lambda e: list(e.path))
            if errors:
                sys.exit(f"{' '.join(args)}: {line[:200]}\n  is not valid: {errors[0].message} at {list(errors[0].path)}")

    with tempfile.TemporaryDirectory() as work:
        inputs = []
        for name in sorted(os.listdir(samples)):
            if not name.endswith(".3ds"):
                continue
            with open(os.path.join(samples, name), "rb") as f:
                data = f.read()
            variants = {name: data, "tail-" + name: data + b"tail", "twice-" + name: data + data}
            for i in range(CUTS):
                length = len(data) * i // CUTS
                variants[f"cut{length}-{name}"] = data[:length]
            for variant, data in variants.items():
                path = os.path.join(work, variant)
                with open(path, "wb") as f:
                    f.write(data)
                inputs.append(path)
        for path in inputs:
            run(["-n", path])
        first = inputs[0]
        with open(first, "rb") as f:
            run(["-n", "-"], stdin=f.read())
        # Copies written, to a new OUT, over one, without -o, and what fails before reading.
        out = os.path.join(work, "out.3ds")
        run(["-o", out, inputs[-1]])
        run(["-f", "-o", out, inputs[-1]])
        run(["-o", out, inputs[-1]])
        run([os.path.basename(inputs[-1])], cwd=work)
        run([os.path.basename(first)], cwd=work)
        run(["-o", out, os.path.join(work, "missing.3ds")])
        run(["-o", os.path.join(work, "none", "out.3ds"), first])
        run(["-f", "-o", first, first])
        run(["-o", "-", first])
        run([])
        run(["-n", os.path.join(work, "\xff.3ds".encode("latin-1").decode("utf-8", "surrogateescape"))])
    print(f"{runs} runs, {lines} lines, {len(seen)} distinct, all valid")


if __name__ == "__main__":
    main()
