#!/usr/bin/python3
"""check-values-docs.py DOCS SCHEMA PAGE [--write]: the JSON Schema of --values and the list of
payloads in kivrel-dump(1) say what the layout table says. DOCS is kivrel-values-docs, which
writes both from the table: its `schema` output must stand in the schema's $defs as it is (no
other values definition beside it), its `manual` output between the page's two marker lines.
With --write, both files are written again from the table instead, for `git diff` to show."""

import json
import subprocess
import sys

BEGIN = '.\\" The payloads, from the layout table (kivrel-values-docs manual):'
END = '.\\" End of the payloads.'


def main():
    docs, schema_path, page_path = sys.argv[1:4]
    write = sys.argv[4:] == ["--write"]
    defs = json.loads(subprocess.run([docs, "schema"], check=True, stdout=subprocess.PIPE).stdout)
    manual = subprocess.run([docs, "manual"], check=True, stdout=subprocess.PIPE).stdout.decode()

    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    ours = {k: v for k, v in schema["$defs"].items() if k.startswith("value")}
    with open(page_path, encoding="utf-8") as f:
        page = f.read()
    begin, end = page.find(BEGIN + "\n"), page.find(END)
    if begin < 0 or end < begin:
        sys.exit(f"{page_path}: no list of payloads between {BEGIN!r} and {END!r}")
    listed = page[begin + len(BEGIN) + 1:end]

    if write:
        for key in ours:
            del schema["$defs"][key]
        schema["$defs"].update(defs)
        with open(schema_path, "w", encoding="utf-8") as f:
            f.write(json.dumps(schema, indent=2, ensure_ascii=False) + "\n")
        with open(page_path, "w", encoding="utf-8") as f:
            f.write(page[:begin + len(BEGIN) + 1] + manual + page[end:])
        return
    failed = False
    if ours != defs:
        for key in sorted(set(ours) | set(defs)):
            if ours.get(key) != defs.get(key):
                print(f"{schema_path}: $defs/{key} is not what the layout table says")
        failed = True
    if listed != manual:
        print(f"{page_path}: the list of payloads is not what the layout table says")
        failed = True
    if failed:
        sys.exit("run it with --write to write them again from the table")
    print(f"{len(defs) - 4} payloads, in the schema and the manual page as the table has them")


if __name__ == "__main__":
    main()
