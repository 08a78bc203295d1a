#!/usr/bin/env python3
"""Reads a delimited file with Python's csv module and prints the rows it finds.

Usage: csv_read_check.py FILE DELIMITER QUALIFIER
  DELIMITER  the delimiter's character code (44 for a comma)
  QUALIFIER  the quote character's code, or "none"

Output, for each row: "R <cells>" on a line, then for each cell "C <bytes>" on a line followed
by the cell's UTF-8 bytes and a line feed. Malformed input ends the script with status 1.
"""
import csv
import sys


def main():
    path, delimiter, qualifier = sys.argv[1], chr(int(sys.argv[2])), sys.argv[3]
    options = {"delimiter": delimiter, "strict": True}
    if qualifier == "none":
        options["quoting"] = csv.QUOTE_NONE
    else:
        options["quotechar"] = chr(int(qualifier))
    try:
        with open(path, newline="", encoding="utf-8") as f:
            rows = list(csv.reader(f, **options))
    except (csv.Error, UnicodeDecodeError) as error:
        print(f"{path}: {error}", file=sys.stderr)
        return 1
    out = sys.stdout.buffer
    for row in rows:
        out.write(b"R %d\n" % len(row))
        for cell in row:
            data = cell.encode("utf-8")
            out.write(b"C %d\n" % len(data))
            out.write(data + b"\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
