#!/usr/bin/python3
"""check-examples.py BIN DIR DOCUMENT...: every example in the DOCUMENTs runs as shown. An example
is a line "$ COMMAND" in a manual page's .EX block or in a README's fenced block, continued on
the next line after a trailing "|", and followed by the output it shows, up to the next "$ "
line or the block's end; a line "..." stands for any lines. A DOCUMENT of README.md#HEADING
takes only the examples under that "## HEADING". Each COMMAND runs under sh in DIR, with BIN
first on PATH, its standard error joined to its output, which must be the one shown."""

import os
import re
import subprocess
import sys

# The roff escapes the pages use in examples; any other is an error, not a guess.
ROFF_ESCAPES = {r"\-": "-", r"\(aq": "'", r"\(dq": '"', r"\e": "\\", r"\&": "", r"\\": "\\"}


def unroff(line, where):
    out = ""
    i = 0
    while i < len(line):
        if line[i] != "\\":
            out += line[i]
            i += 1
            continue
        for escape, text in ROFF_ESCAPES.items():
            if line.startswith(escape, i):
                out += text
                i += len(escape)
                break
        else:
            sys.exit(f"{where}: an escape the examples do not know: {line[i:i + 4]}")
    return out


def blocks(path):
    """The example blocks of a document, each a list of (line number, text)."""
    path, _, heading = path.partition("#")
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    roff = not path.endswith(".md")
    block = None
    section = None
    for number, line in enumerate(lines, 1):
        if not roff and block is None and line.startswith("## "):
            section = line[3:]
        if heading and section != heading:
            continue
        if block is None:
            if (roff and line == ".EX") or (not roff and line.startswith("```")):
                block = []
            continue
        if (roff and line == ".EE") or (not roff and line.startswith("```")):
            yield block
            block = None
            continue
        block.append((number, unroff(line, f"{path}:{number}") if roff else line))


def examples(path):
    for block in blocks(path):
        i = 0
        while i < len(block):
            number, line = block[i]
            i += 1
            if not line.startswith("$ "):
                continue
            command = line[2:]
            while command.endswith("|") and i < len(block):
                command += "\n" + block[i][1]
                i += 1
            shown = []
            while i < len(block) and not block[i][1].startswith("$ "):
                shown.append(block[i][1])
                i += 1
            yield number, command, shown


def matches(shown, actual):
    """Whether the actual lines are the shown ones, a "..." line standing for any lines."""
    if not shown:
        return not actual
    if shown[0] == "...":
        return any(matches(shown[1:], actual[k:]) for k in range(len(actual) + 1))
    return bool(actual) and actual[0] == shown[0] and matches(shown[1:], actual[1:])


def main():
    bin_dir, run_dir, documents = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3:]
    env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ.get("PATH", ""), LC_ALL="C.UTF-8")
    count = 0
    failed = False
    for path in documents:
        for number, command, shown in examples(path):
            count += 1
            run = subprocess.run(["sh", "-c", command], cwd=run_dir, env=env, stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT)
            actual = run.stdout.decode("utf-8", "replace").split("\n")
            if actual and actual[-1] == "":
                actual.pop()
            if not matches(shown, actual):
                failed = True
                print(f"{path}:{number}: $ {command}\n  shows:")
                print("\n".join("    " + line for line in shown))
                print("  prints:")
                print("\n".join("    " + line for line in actual))
    if count == 0:
        sys.exit("no example found in " + " ".join(documents))
    if failed:
        sys.exit(1)
    print(f"{count} examples run as shown")


if __name__ == "__main__":
    main()
