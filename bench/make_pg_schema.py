#!/usr/bin/env python3
"""Writes the schema of bench/make_schema.py as a PostgreSQL script: the same tables, columns,
keys and indexes, with the comments as COMMENT ON statements (PostgreSQL keeps no comments of
CREATE statements), BLOB as bytea, and the defaults of dates and byte strings as values of their
types.

    bench/make_pg_schema.py 2000 /tmp/tables-2000.pg.sql
"""
import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_schema  # noqa: E402

COMMENT = re.compile(r"^(.*?)\s*-- (.*)$")


def pg_table_sql(t):
    name = "table_%05d" % t
    lines, comments = [], []
    for line in make_schema.table_sql(t).splitlines():
        match = COMMENT.match(line)
        if match:
            line, text = match.group(1), match.group(2).replace("'", "''")
            stripped = line.strip()
            if stripped.startswith("CREATE TABLE"):
                comments.append("COMMENT ON TABLE %s IS '%s';" % (name, text))
            else:
                comments.append("COMMENT ON COLUMN %s.%s IS '%s';" % (name, stripped.split()[0], text))
        line = line.replace("BLOB", "bytea")
        if " DATE" in line:
            line = line.replace("DEFAULT 0", "DEFAULT '1970-01-01'")
        if " bytea" in line:
            line = line.replace("DEFAULT 0", "DEFAULT '\\x00'")
        lines.append(line)
    return "\n".join(lines + comments) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("tables", type=int)
    parser.add_argument("output")
    args = parser.parse_args()
    if args.tables < 1:
        parser.error("TABLES must be at least 1")
    temporary = args.output + ".part"
    with open(temporary, "w", encoding="utf-8") as out:
        out.write("BEGIN;\n")
        for t in range(args.tables):
            out.write(pg_table_sql(t))
        out.write("COMMIT;\n")
    os.replace(temporary, args.output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
