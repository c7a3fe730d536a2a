#!/usr/bin/env python3
"""Reads an exported file with Python's own parsers and prints its rows as JSON.

    export_reader.py csv FILE    rows of the csv module (RFC 4180 quoting)
    export_reader.py html FILE   rows of <tr> elements with the text of their <td> cells,
                                 read by html.parser (character references resolved);
                                 also reports the declared charset and any other element
"""
import csv
import json
import sys
from html.parser import HTMLParser


class TableReader(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows = []
        self.row = None
        self.cell = None
        self.charset = None
        self.other_tags = []

    def handle_starttag(self, tag, attrs):
        if tag == "tr":
            self.row = []
        elif tag == "td":
            self.cell = []
        elif tag == "meta":
            for name, value in attrs:
                if name == "charset":
                    self.charset = value
        elif tag not in ("table", "html", "head", "body"):
            self.other_tags.append(tag)

    def handle_endtag(self, tag):
        if tag == "td" and self.cell is not None:
            self.row.append("".join(self.cell))
            self.cell = None
        elif tag == "tr" and self.row is not None:
            self.rows.append(self.row)
            self.row = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell.append(data)


def main():
    kind, path = sys.argv[1], sys.argv[2]
    with open(path, "rb") as f:
        raw = f.read()
    text = raw.decode("utf-8", errors="strict")
    if kind == "csv":
        with open(path, newline="", encoding="utf-8") as f:
            rows = list(csv.reader(f))
        print(json.dumps({"rows": rows}))
    elif kind == "html":
        reader = TableReader()
        reader.feed(text)
        reader.close()
        print(json.dumps({"rows": reader.rows, "charset": reader.charset,
                          "otherTags": reader.other_tags}))
    else:
        sys.exit("unknown kind " + kind)


if __name__ == "__main__":
    main()
