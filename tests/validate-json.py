#!/usr/bin/python3
"""validate-json.py DUMP SCHEMA DIR...: every file under the DIRs, dumped with --json and with
--json-lines, each with and without --values (and once more through standard input), gives lines
that are
each one JSON object valid against the schema, with a real validator (python3-jsonschema).
Before that, the schema itself must be a valid draft 2020-12 schema and must refuse a few
objects that break it, so that a schema that accepts anything cannot pass."""

import json
import multiprocessing
import os
import subprocess
import sys

import jsonschema

BATCH = 400  # files per kivrel-dump process
WORKERS = 4  # validating processes


def inputs(dirs):
    for top in dirs:
        for root, _, names in os.walk(top):
            for name in sorted(names):
                yield os.path.join(root, name)


def dump(program, args, stdin=None):
    run = subprocess.run([program] + args, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    if run.returncode not in (0, 1, 2):
        sys.exit(f"{program} {' '.join(args[:3])} ...: exit status {run.returncode}")
    return run.stdout


# The validators, made before the workers fork so that each has them.
VALIDATORS = {}


def check(batch):
    """The first fault among (form, line, instance, which) tuples, or None."""
    for form, line, instance, which in batch:
        errors = sorted(VALIDATORS[which].iter_errors(instance), key=lambda e: list(e.path))
        if errors:
            return f"{form}: {line}\n  is not valid: {errors[0].message} at {list(errors[0].path)}"
    return None


def main():
    program, schema_path, dirs = sys.argv[1], sys.argv[2], sys.argv[3:]
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    # A file object's items one by one, so that alike items of different files count once.
    resolver = jsonschema.RefResolver.from_schema(schema)
    item_validator = jsonschema.Draft202012Validator({"$ref": schema["$id"] + "#/$defs/item"}, resolver=resolver)
    VALIDATORS.update(whole=validator, item=item_validator)

    chunk = {"depth": 0, "kind": "chunk", "text": "[4d4d]:0 root", "offset": 0, "size": 6, "id": 19789,
             "id_hex": "4d4d", "name": "MAIN3DS"}
    whole = {"format_version": 1, "file": "x", "items": [chunk], "file_size": 6}
    refused = {
        "a chunk without its id": {**whole, "items": [{k: v for k, v in chunk.items() if k != "id"}]},
        "an id_hex in capitals": {**whole, "items": [{**chunk, "id_hex": "4D4D"}]},
        "a key nobody documented": {**whole, "items": [{**chunk, "colour": "red"}]},
        "a detail with a reason": {**whole, "items": [{"depth": 1, "kind": "detail", "text": "--version=3",
                                                        "version": 3, "reason": "r"}]},
        "another format version": {**whole, "format_version": 2},
        "an item line without its index": {"format_version": 1, "file": "x", **chunk},
        "an item line below the root without its parent": {"format_version": 1, "file": "x", "index": 1,
                                                           **chunk, "depth": 1},
        "values without their payload": {**whole, "items": [{**chunk, "values": {"count": 1}}]},
        "values with a key nobody documented": {**whole, "items": [{**chunk, "values": {
            "payload": "vertices", "count": 1, "colour": 3}}]},
        "a vertex of two numbers": {**whole, "items": [{**chunk, "values": {
            "payload": "vertices", "count": 1, "vertices": [[1, 2]]}}]},
        "a float that is a word": {**whole, "items": [{**chunk, "values": {"payload": "master scale", "scale": "big"}}]},
        "a key's field in a face": {**whole, "items": [{**chunk, "values": {
            "payload": "faces", "faces": [{"frame": 1}]}}]},
        "values on a detail line": {**whole, "items": [{"depth": 1, "kind": "detail", "text": "--version=3",
                                                        "version": 3, "values": {"payload": "file version"}}]},
    }
    for what, instance in refused.items():
        if validator.is_valid(instance):
            sys.exit(f"the schema accepts {what}")
    if not validator.is_valid(whole):
        sys.exit("the schema refuses a whole file object: " + str(next(validator.iter_errors(whole)).message))
    valued = {**whole, "items": [{**chunk, "values": {"payload": "vertices", "count": 2, "vertices": [
        [1, "NaN", -0.5], [0, 0, 0]], "notes": ["the count says 3 vertices, the body holds 2"]}}]}
    if not validator.is_valid(valued):
        sys.exit("the schema refuses values: " + str(next(validator.iter_errors(valued)).message))

    files = [path for path in inputs(dirs)]
    if not files:
        sys.exit("no input files under " + " ".join(dirs))
    # Identical objects need validating once: the cuts of one sample share most of their items.
    seen = set()
    distinct = []
    objects = 0

    def add(form, line, instance, which):
        key = json.dumps(instance, sort_keys=True)
        if key not in seen:
            seen.add(key)
            distinct.append((form, line[:200], instance, which))

    for form in (["--json"], ["--json-lines"], ["--json", "--values=all"], ["--json-lines", "--values"]):
        outputs = [dump(program, form + ["--"] + files[i:i + BATCH]) for i in range(0, len(files), BATCH)]
        with open(files[0], "rb") as f:
            outputs.append(dump(program, form + ["-"], stdin=f.read()))
        for output in outputs:
            for line in output.decode("utf-8").split("\n")[:-1]:
                instance = json.loads(line)
                objects += 1
                # The file's name is only a string to the schema; without it more objects are alike.
                if "file" in instance:
                    instance["file"] = ""
                if "mtime_ns" in instance:
                    instance["mtime_ns"] = 0
                items = instance.get("items") if form[0] == "--json" else None
                if isinstance(items, list):
                    for item in items:
                        add(form, line, item, "item")
                    instance["items"] = []
                add(form, line, instance, "whole")

    # The validator takes most of the time: the distinct objects are shared among a few workers.
    batches = [distinct[i::WORKERS] for i in range(WORKERS)]
    with multiprocessing.get_context("fork").Pool(WORKERS) as pool:
        for fault in pool.imap_unordered(check, batches):
            if fault:
                sys.exit(fault)
    print(f"{len(files)} files, {objects} objects in both forms, {len(seen)} distinct, all valid")


if __name__ == "__main__":
    main()
