#!/usr/bin/env python3
"""Writes the schema of bench/make_schema.py as a MariaDB/MySQL script: the same tables, columns,
keys and indexes, with the comments as COMMENT clauses, a column's REFERENCES as a table's FOREIGN
KEY (the server ignores it on a column), BLOB and TEXT as they are and the defaults of dates as
values of their type.

    bench/make_mariadb_schema.py 2000 /tmp/tables-2000.mariadb.sql
"""
import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_schema  # noqa: E402

COMMENT = re.compile(r"^(.*?)(,?)\s*-- (.*)$")
REFERENCES = re.compile(r"^\s*(\w+) .*?( REFERENCES (\w+) \((\w+)\))")


def quoted(text):
    return "'" + text.replace("\\", "\\\\").replace("'", "''") + "'"


def mariadb_table_sql(t):
    lines, keys, table_comment = [], [], None
    for line in make_schema.table_sql(t).splitlines():
        match = COMMENT.match(line)
        if match:
            body, comma, text = match.groups()
            if body.strip().startswith("CREATE TABLE"):
                table_comment = text
                lines.append(body)
                continue
            reference = REFERENCES.match(body)
            if reference:
                body = body.replace(reference.group(2), "")
                keys.append("  FOREIGN KEY (%s) REFERENCES %s (%s)" % (
                    reference.group(1), reference.group(3), reference.group(4)))
            if " DATE" in body:
                body = body.replace("DEFAULT 0", "DEFAULT '1970-01-01'")
            line = "%s COMMENT %s%s" % (body, quoted(text), comma)
        elif line.startswith(")"):
            if keys:
                lines[-1] += ","
                lines.extend(k + ("," if i + 1 < len(keys) else "") for i, k in enumerate(keys))
            line = ")" + (" COMMENT=%s" % quoted(table_comment) if table_comment else "") + ";"
        lines.append(line)
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("tables", type=int)
    parser.add_argument("output")
    args = parser.parse_args()
    if args.tables < 1:
        parser.error("TABLES must be at least 1")
    temporary = args.output + ".part"
    with open(temporary, "w", encoding="utf-8") as out:
        out.write("SET foreign_key_checks = 0;\n")
        for t in range(args.tables):
            out.write(mariadb_table_sql(t))
    os.replace(temporary, args.output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
