#!/usr/bin/python3
"""validate-check-json.py CHECK SCHEMA DIR...: kivrel-check --json over every file under the DIRs
gives lines that are each one JSON object valid against the schema (python3-jsonschema), every
finding followed by its file's summary, whose counts match. The schema must first be a valid
draft 2020-12 schema and refuse a few objects that break it, so that one that accepts anything
cannot pass."""

import json
import os
import subprocess
import sys

import jsonschema

BATCH = 200  # files per kivrel-check process


def inputs(dirs):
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

    finding = {"format_version": 1, "kind": "finding", "file": "x", "offset": 62, "check": "face-vertex",
               "severity": "error", "chunk_offset": 46, "chunk_id": 16672, "chunk_id_hex": "4120",
               "chunk_name": "TRI_FACELIST", "object": "Box", "message": "m"}
    summary = {"format_version": 1, "kind": "summary", "file": "x", "file_size": 6, "errors": 1, "warnings": 0,
               "mtime_ns": 1798998249672811480}
    run_summary = {"format_version": 1, "kind": "run_summary", "files": 2, "resumed": 0,
                   "outcomes": {"clean": 1, "with errors": 1}, "findings": {"face-vertex": 1}}
    refused = {
        "a check nobody has": {**finding, "check": "nonsense"},
        "a severity of note": {**finding, "severity": "note"},
        "a finding without its message": {k: v for k, v in finding.items() if k != "message"},
        "a chunk offset without its id": {k: v for k, v in finding.items() if k != "chunk_id"},
        "an object and a material at once": {**finding, "material": "Red"},
        "a key nobody documented": {**finding, "colour": "red"},
        "a summary without its counts": {k: v for k, v in summary.items() if k != "errors"},
        "a summary of a file read and not read": {**summary, "readable": False},
        "another format version": {**summary, "format_version": 2},
        "a run summary of an unknown check": {**run_summary, "findings": {"no-such-check": 1}},
        "a run summary without its outcomes": {k: v for k, v in run_summary.items() if k != "outcomes"},
    }
    for what, instance in refused.items():
        if validator.is_valid(instance):
            sys.exit(f"the schema accepts {what}")
    for instance in (finding, summary, run_summary):
        if not validator.is_valid(instance):
            sys.exit("the schema refuses " + json.dumps(instance))

    files = list(inputs(dirs))
    lines = 0
    for start in range(0, len(files), BATCH):
        batch = files[start:start + BATCH]
        run = subprocess.run([program, "--json"] + batch, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        if run.returncode not in (0, 1, 2):
            sys.exit(f"{program} --json {batch[0]} ...: exit status {run.returncode}")
        counts = {"error": 0, "warning": 0}
        files_seen = 0
        by_check = {}
        for line in run.stdout.decode("utf-8").splitlines():
            lines += 1
            instance = json.loads(line)
            errors = sorted(validator.iter_errors(instance), key=str)
            if errors:
                sys.exit(f"{line}\n  {errors[0].message}")
            if instance["kind"] == "finding":
                counts[instance["severity"]] += 1
                by_check[instance["check"]] = by_check.get(instance["check"], 0) + 1
            elif instance["kind"] == "run_summary":
                if (instance["files"], instance["findings"]) != (files_seen, by_check):
                    sys.exit(f"{line}: the run's summary is not its files' ({files_seen} files, {by_check})")
            else:
                files_seen += 1
                if (instance["errors"], instance["warnings"]) != (counts["error"], counts["warning"]):
                    sys.exit(f"{line}: the summary's counts are not its findings' {counts}")
                counts = {"error": 0, "warning": 0}
    print(f"{lines} lines of {len(files)} files valid")


main()
