#!/usr/bin/env python3
"""Writes the quillet manual page: the frame in docs/quillet.1.in with its COMMANDS section made
from the program's own help texts (`quillet --help` lists the commands, `quillet COMMAND --help`
describes each), so that the page says what the program says.

    man_page.py PROGRAM FRAME OUTPUT
"""
import os
import re
import subprocess
import sys

MARK = "@QUILLET_MAN_COMMANDS@"


def help_text(program, words):
    result = subprocess.run([program, *words, "--help"], capture_output=True, text=True, timeout=60)
    if result.returncode != 0 or not result.stdout.strip():
        sys.exit(f"man_page.py: '{' '.join(['quillet', *words, '--help'])}' gave exit "
                 f"{result.returncode}: {result.stderr.strip()}")
    return result.stdout


def commands(overview):
    """The command words of each entry of the overview's "Commands:" list ("run", "template new")."""
    found, inside = [], False
    for line in overview.splitlines():
        if line.strip() == "Commands:":
            inside = True
            continue
        if inside:
            if not line.strip():
                break
            m = re.match(r"  ([a-z][a-z-]*(?: [a-z][a-z-]*)*)(?:\s|$)", line)
            if m and m.group(1) not in [" ".join(c) for c in found]:
                found.append(m.group(1).split(" "))
    if not found:
        sys.exit("man_page.py: 'quillet --help' lists no commands")
    return found


def roff_verbatim(text):
    """Text shown as it is: backslashes and minus signs escaped, no line read as a request."""
    lines = []
    for line in text.rstrip("\n").splitlines():
        line = line.replace("\\", "\\e").replace("-", "\\-")
        if line.startswith((".", "'")):
            line = "\\&" + line
        lines.append(line)
    return lines


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    program, frame, output = sys.argv[1:]
    overview = help_text(program, [])
    section = []
    for words in commands(overview):
        section += [f'.SS "quillet {" ".join(words)}"', ".nf"]
        section += roff_verbatim(help_text(program, words))
        section += [".fi"]
    with open(frame, encoding="utf-8") as f:
        page = f.read()
    if page.count(MARK) != 1:
        sys.exit(f"man_page.py: {frame} must hold {MARK} once")
    page = page.replace(MARK, "\n".join(section))
    temporary = output + ".tmp"
    with open(temporary, "w", encoding="utf-8") as f:
        f.write(page)
    os.replace(temporary, output)


if __name__ == "__main__":
    main()
