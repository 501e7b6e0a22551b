#!/usr/bin/python3
"""validate-check-json.py CHECK SCHEMA DIR...: kivrel-check --json over every file under the DIRs
gives lines that are each one JSON object valid against the schema (python3-jsonschema), every
finding followed by its file's summary, whose counts match. A second run re-grades every warning
as a hint and every error as an info but one, and shows at most two findings a file: its counts
must be the first run's, moved, and a file with more findings says it was cut and by how many.
The schema must first be a valid draft 2020-12 schema and refuse a few objects that break it, so
that one that accepts anything cannot pass."""

import json
import os
import subprocess
import sys

import jsonschema

BATCH = 200  # files per kivrel-check process
SHOWN = 2  # --max-findings of the second run
KEPT = "face-vertex"  # the error the second run leaves an error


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
               "infos": 0, "hints": 2, "truncated": True, "not_shown": 1, "mtime_ns": 1798998249672811480,
               "info": {"counts": {"objects": 1, "meshes": 1, "faces": 12, "vertices": 8, "materials": 1, "lights": 0,
                                   "cameras": 0, "nodes": 0},
                        "master_scale": 1, "world_extents": {"min": [-1, -1, "NaN"], "max": [1, 1, 1]},
                        "writer": {"file_version": 3, "revision": 5, "scene_name": "MAXSCENE"},
                        "maps": [{"material": "Red", "kind": "texture", "file": "a.png", "found": "letter_case",
                                  "path": "x/A.PNG", "in_texture_path": False}]}}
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
        "a cut summary that does not say how much": {k: v for k, v in summary.items() if k != "not_shown"},
        "an uncut summary with findings not shown": {**summary, "truncated": False},
        "a summary with negative hints": {**summary, "hints": -1},
        "an info without its counts": {**summary, "info": {"maps": []}},
        "an info of a count more": {**summary, "info": {**summary["info"], "counts": {
            **summary["info"]["counts"], "bones": 1}}},
        "a map found in no known way": {**summary, "info": {**summary["info"], "maps": [
            {**summary["info"]["maps"][0], "found": "nearby"}]}},
        "a map's path without whether it was in the texture path": {**summary, "info": {**summary["info"], "maps": [
            {k: v for k, v in summary["info"]["maps"][0].items() if k != "in_texture_path"}]}},
        "extents of two coordinates": {**summary, "info": {**summary["info"], "world_extents": {
            "min": [0, 0], "max": [1, 1, 1]}}},
        "the info of a file not read": {k: v for k, v in {**summary, "readable": False}.items()
                                        if k not in ("file_size", "mtime_ns")},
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

    # Each check's own severity, from its description ("error: a chunk that ...").
    severities = {rule["const"]: rule["description"].split(":")[0] for rule in schema["$defs"]["check"]["oneOf"]}
    regrade = ",".join(f"{check}={'hint' if severity == 'warning' else 'info'}"
                       for check, severity in severities.items() if check != KEPT)

    files = list(inputs(dirs))
    lines = 0
    cut = 0
    for start in range(0, len(files), BATCH):
        batch = files[start:start + BATCH]
        whole = run_check(program, validator, batch, [])
        graded = run_check(program, validator, batch, ["--max-findings", str(SHOWN), "--severity", regrade])
        lines += whole["lines"] + graded["lines"]
        if len(whole["files"]) != len(graded["files"]):
            sys.exit(f"{batch[0]} ...: {len(whole['files'])} summaries, then {len(graded['files'])}")
        for (summary, findings), (cut_summary, shown) in zip(whole["files"], graded["files"]):
            total = sum(summary[key] for key in ("errors", "warnings", "infos", "hints"))
            # Each check graded as the run says, whatever a finding's own severity was (a
            # finding may be graver than its check's), none cut away.
            def graded(finding):
                own = severities[finding["check"]]
                return "error" if finding["check"] == KEPT else "hint" if own == "warning" else "info"
            wanted = {"errors": 0, "warnings": 0, "infos": 0, "hints": 0}
            for finding in findings:
                wanted[{"error": "errors", "info": "infos", "hint": "hints"}[graded(finding)]] += 1
            if {key: cut_summary[key] for key in wanted} != wanted:
                sys.exit(f"{summary['file']}: re-graded, the counts are {cut_summary}, not {wanted}")
            if len(shown) != min(total, SHOWN) or shown != [
                    {**finding, "severity": graded(finding)} for finding in findings[:SHOWN]]:
                sys.exit(f"{summary['file']}: with --max-findings {SHOWN}, not the first findings: {shown}")
            if cut_summary["truncated"] != (total > SHOWN) or cut_summary.get("not_shown", 0) != total - len(shown):
                sys.exit(f"{summary['file']}: {total} findings, {len(shown)} shown, and the summary says {cut_summary}")
            cut += cut_summary["truncated"]
    print(f"{lines} lines of {len(files)} files valid, {cut} files' findings cut at {SHOWN}")


def run_check(program, validator, batch, options):
    """The lines of one run over batch, checked against the schema and their summaries: each
    file's summary with its findings."""
    run = subprocess.run([program, "--json"] + options + batch, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    if run.returncode not in (0, 1, 2):
        sys.exit(f"{program} --json {' '.join(options)} {batch[0]} ...: exit status {run.returncode}")
    lines = 0
    files = []
    findings = []
    by_check = {}
    for line in run.stdout.decode("utf-8").splitlines():
        lines += 1
        instance = json.loads(line)
        errors = sorted(validator.iter_errors(instance), key=str)
        if errors:
            sys.exit(f"{line}\n  {errors[0].message}")
        if instance["kind"] == "finding":
            findings.append(instance)
        elif instance["kind"] == "run_summary":
            if instance["files"] != len(files) or (not options and instance["findings"] != by_check):
                sys.exit(f"{line}: the run's summary is not its files' ({len(files)} files, {by_check})")
        else:
            counts = {severity: 0 for severity in ("error", "warning", "info", "hint")}
            for finding in findings:
                counts[finding["severity"]] += 1
                by_check[finding["check"]] = by_check.get(finding["check"], 0) + 1
            said = {"error": instance["errors"], "warning": instance["warnings"], "info": instance["infos"],
                    "hint": instance["hints"]}
            shown_all = not instance["truncated"]
            if (said == counts) != shown_all or any(counts[key] > said[key] for key in counts):
                sys.exit(f"{line}: the summary's counts are not its findings' {counts}")
            files.append((instance, findings))
            findings = []
    return {"lines": lines, "files": files}


main()
