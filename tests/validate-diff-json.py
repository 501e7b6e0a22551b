#!/usr/bin/python3
"""validate-diff-json.py DIFF SCHEMA DIR...: kivrel-diff --json on pairs of the files under the
DIRs (each sample against every other, and a run of other files from across the DIRs, each against the
next), with and
without values, gives lines that are each one JSON object valid against the schema, a summary
last, with a real validator (python3-jsonschema). The schema must first be a valid draft 2020-12
schema and refuse a few objects that break it, so that a schema that accepts anything cannot
pass."""

import json
import os
import subprocess
import sys

import jsonschema

PAIRS = 400  # fixture pairs at most


def files(dirs):
    for top in dirs:
        for root, _, names in os.walk(top):
            for name in sorted(names):
                yield os.path.join(root, name)


def main():
    program, schema_path, dirs = sys.argv[1], sys.argv[2], sys.argv[3:]
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)

    change = {"format_version": 1, "kind": "changed", "path": ["EDIT3DS", "EDIT_OBJECT \"Box\""], "item": "chunk",
              "id": 16384, "id_hex": "4000", "name": "EDIT_OBJECT", "old": {"offset": 22, "size": 36},
              "new": {"offset": 22, "size": 37}, "fields": [{"field": "stored name", "old": "Box", "new": "Cube"}]}
    refused = {
        "a change of another kind": {**change, "kind": "renamed"},
        "an added item with an old side": {**change, "kind": "added"},
        "a chunk without its id": {k: v for k, v in change.items() if k != "id"},
        "a field without its new value": {**change, "fields": [{"field": "x", "old": 1}]},
        "a key nobody documented": {**change, "colour": "red"},
        "a summary without its count": {"format_version": 1, "kind": "summary", "old_file": "a", "new_file": "b",
                                        "same": True},
        "a summary without the scene's counts": {"format_version": 1, "kind": "summary", "old_file": "a",
                                                 "new_file": "b", "same": True, "changes": 0, "added": 0,
                                                 "removed": 0, "changed": 0, "moved": 0, "by_position": []},
    }
    for what, instance in refused.items():
        if validator.is_valid(instance):
            sys.exit(f"the schema accepts {what}")
    if not validator.is_valid(change):
        sys.exit("the schema refuses a change line: " + next(validator.iter_errors(change)).message)

    inputs = list(files(dirs))
    samples = [p for p in inputs if p.endswith(".3ds") and os.path.basename(os.path.dirname(p)) == "samples"]
    pairs = [(a, b) for a in samples for b in samples]
    # Pairs from across the inputs, not only the first few of one kind.
    others = [p for p in inputs if p not in samples]
    rest = others[:: max(1, len(others) // (PAIRS + 1))][: PAIRS + 1]
    pairs += list(zip(rest, rest[1:]))
    lines = 0
    for old, new in pairs:
        for options in ([], ["--no-values"], ["--float-tolerance", "0.5"]):
            run = subprocess.run([program, "--json"] + options + [old, new], stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL)
            if run.returncode not in (0, 1):
                sys.exit(f"{program} --json {old} {new}: exit status {run.returncode}")
            objects = [json.loads(line) for line in run.stdout.decode("utf-8").splitlines()]
            if not objects or objects[-1].get("kind") != "summary":
                sys.exit(f"{old} {new}: no summary last")
            if objects[-1]["changes"] != len(objects) - 1 or objects[-1]["same"] != (run.returncode == 0):
                sys.exit(f"{old} {new}: the summary does not count the changes")
            for instance in objects:
                errors = sorted(validator.iter_errors(instance), key=lambda e: e.path)
                if errors:
                    sys.exit(f"{old} {new}: {json.dumps(instance)[:400]}: {errors[0].message}")
            lines += len(objects)
    print(f"{len(pairs)} pairs, {lines} lines valid")


main()
