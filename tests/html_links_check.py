#!/usr/bin/env python3
"""Checks the links of a generated HTML site.

Every page (*.htm) of SITE must be pure ASCII, and every HREF and SRC in it must lead to a file of
the site; a link with a #fragment must also find an anchor of that name (A NAME or an ID) in its
page. Links to the web (http, https, mailto, javascript) are not followed. Files named with
--allow-missing are pages the site knowingly leaves out (a section that produced no data, picture
reports not written); links to them are counted but not reported.

Usage: html_links_check.py SITE [--allow-missing NAME ...]
Exits 0 when every link leads somewhere, 1 (one line per broken link) otherwise.
"""
import argparse
import html.parser
import os
import sys
import urllib.parse

EXTERNAL = {"http", "https", "mailto", "javascript"}


class Page(html.parser.HTMLParser):
    """The links and anchors of one page (tag and attribute names arrive in lower case)."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.links = []  # (line, attribute, value)
        self.anchors = set()

    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            if value is None:
                continue
            if name in ("href", "src"):
                self.links.append((self.getpos()[0], name.upper(), value))
            if name == "id" or (tag == "a" and name == "name"):
                self.anchors.add(value)

    handle_startendtag = handle_starttag


def read_page(path, problems):
    data = open(path, "rb").read()
    try:
        text = data.decode("ascii")
    except UnicodeDecodeError as e:
        problems.append(f"{os.path.basename(path)}: byte {e.start} is not ASCII")
        text = data.decode("utf-8", "replace")
    page = Page()
    page.feed(text)
    page.close()
    return page


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("site")
    parser.add_argument("--allow-missing", nargs="*", default=[])
    args = parser.parse_args()
    site = os.path.realpath(args.site)
    allowed = set(args.allow_missing)

    problems = []
    pages = {}
    for name in sorted(os.listdir(site)):
        if name.endswith(".htm"):
            pages[name] = read_page(os.path.join(site, name), problems)
    if not pages:
        problems.append("no pages at all")

    def anchors_of(path):
        name = os.path.relpath(path, site)
        if name not in pages:
            pages[name] = read_page(path, problems)
        return pages[name].anchors

    checked = left_out = 0
    for name, page in list(pages.items()):
        for line, attribute, value in page.links:
            checked += 1
            where = f"{name}:{line}: {attribute}={value!r}"
            url = urllib.parse.urlsplit(value)
            if url.scheme.lower() in EXTERNAL:
                continue
            if url.scheme or url.netloc:
                problems.append(f"{where}: leads outside the site")
                continue
            path = urllib.parse.unquote(url.path)
            target = os.path.join(site, name) if path == "" else os.path.normpath(os.path.join(site, path))
            if os.path.commonpath([site, os.path.realpath(target)]) != site:
                problems.append(f"{where}: leads outside the site")
                continue
            if not os.path.isfile(target):
                if os.path.basename(target) in allowed:
                    left_out += 1
                else:
                    problems.append(f"{where}: no such file")
                continue
            fragment = urllib.parse.unquote(url.fragment)
            if fragment and fragment not in anchors_of(target):
                problems.append(f"{where}: no anchor {fragment!r} in {os.path.basename(target)}")

    for problem in problems:
        print(problem)
    print(f"{len(pages)} pages, {checked} links, {left_out} to pages left out, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
