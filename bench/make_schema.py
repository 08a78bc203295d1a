#!/usr/bin/env python3
"""Writes a large schema for the model host's benchmarks: TABLES tables of 31 columns each.

Every table has an integer key, a reference to the table before it, 29 further columns of mixed
types (some NOT NULL, some with defaults, a composite of neither), a comment on the table and on
every column, and one index. With --sql the schema is written as an SQL script instead of a
database file.

    bench/make_schema.py 2000 /tmp/tables-2000.db
    bench/make_schema.py --sql 500 /tmp/tables-500.sql
"""
import argparse
import os
import sqlite3
import sys

COLUMNS = 31
TYPES = ["TEXT", "INTEGER", "VARCHAR(40)", "NUMERIC(10,2)", "REAL", "BLOB", "DATE"]
WORDS = ["amount", "code", "label", "status", "created", "owner", "weight", "route", "note", "port"]


def table_sql(t):
    name = "table_%05d" % t
    parent = "table_%05d" % (t - 1) if t > 0 else name
    lines = [
        "CREATE TABLE %s ( -- Table number %d: what one row of it records." % (name, t),
        "  id INTEGER PRIMARY KEY, -- The row's key.",
        "  parent_id INTEGER NOT NULL REFERENCES %s (id), -- The row of the table before." % parent,
    ]
    for c in range(2, COLUMNS):
        word = WORDS[c % len(WORDS)]
        column = "%s_%d" % (word, c)
        decl = TYPES[c % len(TYPES)]
        if c % 3 == 0:
            decl += " NOT NULL"
        if c % 4 == 0:
            decl += " DEFAULT 0"
        comma = "," if c + 1 < COLUMNS else ""
        lines.append("  %s %s%s -- The %s of the row, column %d." % (column, decl, comma, word, c))
    lines.append(");")
    lines.append("CREATE INDEX %s_code ON %s (code_%d);" % (name, name, 11))
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sql", action="store_true", help="write an SQL script, not a database")
    parser.add_argument("tables", type=int)
    parser.add_argument("output")
    args = parser.parse_args()
    if args.tables < 1:
        parser.error("TABLES must be at least 1")

    # Written under a temporary name and renamed when complete.
    temporary = args.output + ".part"
    if os.path.exists(temporary):
        os.remove(temporary)
    if args.sql:
        with open(temporary, "w", encoding="utf-8") as out:
            out.write("BEGIN;\n")
            for t in range(args.tables):
                out.write(table_sql(t))
            out.write("COMMIT;\n")
    else:
        db = sqlite3.connect(temporary)
        try:
            db.execute("PRAGMA journal_mode = OFF")
            # Each CREATE statement looks the new table up in the schema table, which has no index:
            # a cache that holds the whole file keeps that search in memory.
            db.execute("PRAGMA cache_size = -1000000")
            db.executescript("BEGIN;\n" + "".join(table_sql(t) for t in range(args.tables)) + "COMMIT;\n")
        finally:
            db.close()
    os.replace(temporary, args.output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
