#!/usr/bin/env python3
"""Writes templates with one section whose query tree is a chain of N levels.

    deep_template.py json N                 the JSON form (ids 99, then 1000001 ...; no formats)
    deep_template.py qlt N CHAIN.qlt OUT    the template file: CHAIN.qlt, built from `json 3` with
                                            the path layout, with its chain made N levels long

The binary one is made by repeating the node record of the small file (parent id, id, selected,
name, leaf flag, no format), so that trees deeper than the JSON form holds can be written at all.
"""
import struct
import sys


def chain_json(n):
    node = '{"id": %d, "name": "n", "format": null, "children": ['
    text = '{"treeLayout": "path", "document": {"output": "text"}, "sections": [{"id": 99, "name": "X", "tree": '
    text += '{"id": 99, "name": "X", "children": ['
    text += "".join(node % (1000000 + k) for k in range(1, n - 1))
    text += '{"id": %d, "name": "n", "format": null}' % (1000000 + n - 1)
    text += "]}" * (n - 2) + "]}}]}"
    return text


def deepen(small, n):
    le = lambda v: struct.pack("<i", v)
    first = small.find(le(99) + le(1000001))
    last = small.find(le(1000001) + le(1000002))
    if first < 0 or last < 0:
        sys.exit("deep_template.py: the template is not the chain of `json 3`")
    record = lambda k: le(1000000 + k - 1 if k > 1 else 99) + le(1000000 + k) + le(1) + b"\x01n" + le(k == n - 1) + le(0)
    return small[:first] + b"".join(record(k) for k in range(1, n)) + small[last + 22:]


if __name__ == "__main__":
    if sys.argv[1] == "json":
        sys.stdout.write(chain_json(int(sys.argv[2])))
    else:
        with open(sys.argv[3], "rb") as f:
            small = f.read()
        with open(sys.argv[4], "wb") as f:
            f.write(deepen(small, int(sys.argv[2])))
