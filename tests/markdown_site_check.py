#!/usr/bin/env python3
"""Reads a Markdown site as GitHub does and checks what a reader relies on.

Usage: markdown_site_check.py FOLDER

Every .md file of FOLDER is converted with cmark-gfm (GitHub's extensions: tables, autolinks,
strikethrough, the tag filter). Checked, per page:
  - every table row has as many cells as the table's header, in the rendered page and in the file
    itself (renderers pad a short row, so the file's rows are counted by their unescaped pipes);
  - every relative link leads to a file of the site, and a link with "#" to a heading of that page
    whose anchor GitHub forms the same (lower case, punctuation other than - and _ dropped, blanks
    as -, repeats numbered from 1);
  - every image is a file of the site;
  - nothing of the text became markup: the only elements are those the writer makes (headings,
    paragraphs, lists, tables, links to the site, images, line breaks).
Prints one line per problem and exits 1 when there is any.
"""
import html.parser
import os
import re
import subprocess
import sys
import urllib.parse

ALLOWED = {"h1", "h2", "h3", "h4", "h5", "h6", "p", "ul", "li", "table", "thead", "tbody", "tr", "th", "td",
           "a", "img", "br"}


def slug(text):
    text = text.strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.anchors = set()
        self.used = {}
        self.links = []
        self.images = []
        self.tables = []  # per table: the cell count of each row, the header's first
        self.unexpected = []
        self.heading = None
        self.row = None

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag not in ALLOWED:
            self.unexpected.append(f"<{tag}>")
        if tag in ("h1", "h2", "h3", "h4", "h5", "h6"):
            self.heading = ""
        elif tag == "a":
            self.links.append(attrs.get("href", ""))
        elif tag == "img":
            self.images.append(attrs.get("src", ""))
        elif tag == "table":
            self.tables.append([])
        elif tag == "tr":
            self.row = 0
        elif tag in ("td", "th") and self.row is not None:
            self.row += 1

    def handle_endtag(self, tag):
        if tag in ("h1", "h2", "h3", "h4", "h5", "h6") and self.heading is not None:
            base = slug(self.heading)
            n = self.used.get(base, 0)
            self.anchors.add(base if n == 0 else f"{base}-{n}")
            self.used[base] = n + 1
            self.heading = None
        elif tag == "tr" and self.tables:
            self.tables[-1].append(self.row)
            self.row = None

    def handle_data(self, data):
        if self.heading is not None:
            self.heading += data


def cells(line):
    """The number of cells of a pipe-table line: its unescaped pipes, less one."""
    count, i = 0, 0
    while i < len(line):
        if line[i] == "\\":
            i += 2
            continue
        if line[i] == "|":
            count += 1
        i += 1
    return count - 1


def source_tables(path):
    """Per table of the file: the cell count of each of its lines."""
    tables, current = [], None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("|"):
                if current is None:
                    current = []
                    tables.append(current)
                current.append(cells(line))
            else:
                current = None
    return tables


def read(path):
    html_text = subprocess.run(
        ["cmark-gfm", "--unsafe", "-e", "table", "-e", "autolink", "-e", "strikethrough", "-e", "tagfilter", path],
        check=True, capture_output=True, text=True).stdout
    page = Page()
    page.feed(html_text)
    page.source_tables = source_tables(path)
    return page


def main():
    folder = sys.argv[1]
    pages = {}
    for root, _, files in os.walk(folder):
        for name in files:
            if name.endswith(".md"):
                path = os.path.join(root, name)
                pages[os.path.relpath(path, folder)] = read(path)
    problems = []
    for name, page in sorted(pages.items()):
        for markup in page.unexpected:
            problems.append(f"{name}: text became markup: {markup}")
        for t, rows in enumerate(page.tables):
            for r, cells in enumerate(rows):
                if cells != rows[0]:
                    problems.append(f"{name}: table {t + 1}, row {r + 1}: {cells} cells, the header has {rows[0]}")
        for t, rows in enumerate(page.source_tables):
            for r, count in enumerate(rows):
                if count != rows[0]:
                    problems.append(f"{name}: table {t + 1} of the file, line {r + 1}: {count} cells, the header has {rows[0]}")
        for href in page.links:
            target, _, fragment = href.partition("#")
            if re.match(r"^[a-z][a-z0-9+.-]*:", target, re.I):
                problems.append(f"{name}: a link out of the site: {href}")
                continue
            target_name = os.path.normpath(os.path.join(os.path.dirname(name), urllib.parse.unquote(target))) \
                if target else name
            if target and not os.path.isfile(os.path.join(folder, target_name)):
                problems.append(f"{name}: the link {href} leads to no file")
                continue
            if fragment:
                anchor = urllib.parse.unquote(fragment)
                if target_name not in pages or anchor not in pages[target_name].anchors:
                    problems.append(f"{name}: the link {href} leads to no heading")
        for src in page.images:
            if not os.path.isfile(os.path.join(folder, os.path.dirname(name), urllib.parse.unquote(src))):
                problems.append(f"{name}: the image {src} is no file")
    for problem in problems:
        print(problem)
    print(f"{len(pages)} pages, {sum(len(p.links) for p in pages.values())} links, "
          f"{sum(len(p.tables) for p in pages.values())} tables checked")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
