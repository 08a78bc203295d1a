#!/usr/bin/env python3
"""Writes an SQL script of TABLES small tables joined by KEYS foreign keys between random tables.

Random keys cross each other everywhere: the hardest shape for a diagram's layout. Each table has
an integer key, one plain column and one column per foreign key it holds. The tables are drawn
with a fixed seed, so the same arguments always give the same script.

    bench/make_tangled_schema.py 399 798 /tmp/tangled.sql
"""
import argparse
import os
import random
import sys


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", type=int, default=24)
    parser.add_argument("tables", type=int)
    parser.add_argument("keys", type=int)
    parser.add_argument("output")
    args = parser.parse_args()
    if args.tables < 2 or args.keys < 0:
        parser.error("TABLES must be at least 2 and KEYS at least 0")

    rng = random.Random(args.seed)
    keys = [[] for _ in range(args.tables)]
    for _ in range(args.keys):
        source, target = rng.sample(range(args.tables), 2)
        keys[source].append(target)

    # Written under a temporary name and renamed when complete.
    temporary = args.output + ".part"
    with open(temporary, "w", encoding="utf-8") as out:
        out.write("BEGIN;\n")
        for t in range(args.tables):
            lines = ["  id INTEGER PRIMARY KEY", "  label TEXT"]
            for k, target in enumerate(keys[t]):
                lines.append("  ref_%d INTEGER REFERENCES t%03d (id)" % (k, target))
            out.write("CREATE TABLE t%03d (\n%s\n);\n" % (t, ",\n".join(lines)))
        out.write("COMMIT;\n")
    os.replace(temporary, args.output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
