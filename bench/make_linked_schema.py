#!/usr/bin/env python3
"""Writes an SQL script of TABLES tables joined by KEYS foreign keys, shaped as application schemas
are: a few hub tables (accounts, products, places) that many tables refer to, the others referring
mostly to tables of their own module, a few tables without keys, a table or two that refers to
itself. Tables have 3 to 16 columns. Drawn with a fixed seed: the same arguments always give the
same script.

    bench/make_linked_schema.py 173 226 /tmp/linked.sql
"""
import argparse
import os
import random
import sys

WORDS = ["account", "order", "item", "product", "invoice", "payment", "address", "region", "store",
         "supplier", "shipment", "carrier", "review", "coupon", "category", "stock", "return", "tax",
         "price", "session", "audit", "message", "team", "project", "task", "note", "tag", "file"]
TYPES = ["TEXT", "INTEGER", "VARCHAR(80)", "NUMERIC(12,2)", "DATE", "BOOLEAN"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", type=int, default=27)
    parser.add_argument("tables", type=int)
    parser.add_argument("keys", type=int)
    parser.add_argument("output")
    args = parser.parse_args()
    if args.tables < 10 or args.keys < 0:
        parser.error("TABLES must be at least 10 and KEYS at least 0")

    rng = random.Random(args.seed)
    names = []
    for t in range(args.tables):
        names.append("%s_%s_%d" % (rng.choice(WORDS), rng.choice(WORDS), t))
    hubs = list(range(max(2, args.tables // 25)))
    module_size = 12
    loners = set(rng.sample(range(len(hubs), args.tables), max(1, args.tables // 30)))
    keys = [[] for _ in range(args.tables)]
    candidates = [t for t in range(len(hubs), args.tables) if t not in loners]
    while sum(len(k) for k in keys) < args.keys:
        source = rng.choice(candidates)
        roll = rng.random()
        if roll < 0.4:
            target = rng.choice(hubs)
        elif roll < 0.97:
            module = source // module_size * module_size
            target = rng.randrange(module, min(args.tables, module + module_size))
            if target in loners or target == source:
                continue
        else:
            target = source  # a tree of rows: a key to its own table
        keys[source].append(target)

    lines = []
    for t, name in enumerate(names):
        columns = ["  id INTEGER PRIMARY KEY"]
        for k, target in enumerate(keys[t]):
            columns.append("  %s_id%d INTEGER REFERENCES %s (id)" % (names[target].split("_")[0], k, names[target]))
        for c in range(rng.randrange(2, 14)):
            columns.append("  %s_%d %s" % (rng.choice(WORDS), c, rng.choice(TYPES)))
        lines.append("CREATE TABLE %s (\n%s\n);" % (name, ",\n".join(columns)))
    text = "\n".join(lines) + "\n"
    folder = os.path.dirname(os.path.abspath(args.output))
    temporary = os.path.join(folder, ".%s.tmp" % os.path.basename(args.output))
    with open(temporary, "w", encoding="utf-8") as out:
        out.write(text)
    os.replace(temporary, args.output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
