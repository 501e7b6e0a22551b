#!/usr/bin/python3
"""validate-scene-json.py DUMP SCHEMA DIR...: every file under the DIRs, dumped with --scene --json
and with --scene --json-lines (and once more through standard input), gives lines that are each
one JSON object valid against the scene's schema, with a real validator (python3-jsonschema).
Before that, the schema itself must be a valid draft 2020-12 schema and must refuse a few objects
that break it, so that a schema that accepts anything cannot pass."""

import json
import os
import subprocess
import sys

import jsonschema

BATCH = 400  # files per kivrel-dump process


def inputs(dirs):
    for top in dirs:
        for root, _, names in os.walk(top):
            for name in sorted(names):
                yield os.path.join(root, name)


def dump(program, args, stdin=None):
    run = subprocess.run([program] + args, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    if run.returncode not in (0, 1):
        sys.exit(f"{program} {' '.join(args[:3])} ...: exit status {run.returncode}")
    return run.stdout


def main():
    program, schema_path, dirs = sys.argv[1], sys.argv[2], sys.argv[3:]
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)

    files = list(inputs(dirs))
    if not files:
        sys.exit("no input files under " + " ".join(dirs))
    # One real object and line of each kind, to break below.
    sample = [f for f in files if f.endswith("scene.3ds")][:1] or files[:1]
    whole = json.loads(dump(program, ["--scene", "--json"] + sample).decode("utf-8"))
    lines = [json.loads(line) for line in dump(program, ["--scene", "--json-lines"] + sample).decode("utf-8").splitlines()]
    if not validator.is_valid(whole):
        sys.exit("the schema refuses a whole file object: " + str(next(validator.iter_errors(whole)).message))
    first_object = next(line for line in lines if line["kind"] == "object")
    refused = {
        "another format version": {**whole, "format_version": 2},
        "a key nobody documented": {**whole, "colour": "red"},
        "a scene without its counts": {**whole, "scene": {k: v for k, v in whole["scene"].items() if k != "counts"}},
        "an object of no known type": {**whole, "objects": [{**whole["objects"][0], "type": "teapot"}]},
        "a vector of two numbers": {**whole, "objects": [{**whole["objects"][0], "offset": 0,
                                                          "mesh": {**whole["objects"][0].get("mesh", {}),
                                                                   "world_extents": {"min": [0, 0], "max": [1, 1, 1]}}}]},
        "a float that is a word": {**whole, "scene": {**whole["scene"], "master_scale": "big"}},
        "a line of no kind": {k: v for k, v in first_object.items() if k != "kind"},
        "an object line with a scene's key": {**first_object, "counts": {}},
        "a map found in no known way": {**whole, "materials": [{**m, "maps": [{**mp, "found": {"how": "guessed", "words": "x"}}
                                                                              for mp in m["maps"]] or [{}]}
                                                               for m in whole["materials"]] or [{}]},
    }
    for what, instance in refused.items():
        if validator.is_valid(instance):
            sys.exit(f"the schema accepts {what}")

    objects = 0
    seen = set()
    for form in (["--scene", "--json"], ["--scene", "--json-lines"]):
        outputs = [dump(program, form + ["--"] + files[i:i + BATCH]) for i in range(0, len(files), BATCH)]
        with open(files[0], "rb") as f:
            outputs.append(dump(program, form + ["-"], stdin=f.read()))
        for output in outputs:
            for line in output.decode("utf-8").split("\n")[:-1]:
                instance = json.loads(line)
                objects += 1
                if "file" in instance:
                    instance["file"] = ""
                key = json.dumps(instance, sort_keys=True)
                if key in seen:
                    continue
                seen.add(key)
                errors = sorted(validator.iter_errors(instance), key=lambda e: list(e.path))
                if errors:
                    sys.exit(f"{' '.join(form)}: {line[:300]}\n  is not valid: {errors[0].message} at {list(errors[0].path)}")
    print(f"{len(files)} files, {objects} objects in both forms, {len(seen)} distinct, all valid")


if __name__ == "__main__":
    main()
