#!/usr/bin/env python3
"""Writes the import fixtures of tests/data/import with programs other than ours.

Run once from the repository root:  python3 tests/tools/make_import_fixtures.py
Each CSV comes with NAME.expected.json: the rows as Python's csv module reads them back,
which is what the importer must give for every field.
"""
import csv
import io
import json
import os

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "import")

ROWS = [
    ["Group", "Title", "Username", "Password", "URL", "Notes"],
    ["Web", "Mail", "alice@example.org", 'pa"ss,word', "https://mail.example.org", "first line\nsecond line"],
    ["Bank", "Caf\u00e9 cr\u00e8me", "bob", "\u00fc\u00f1\u00ee\u00e7\u00f8d\u00e9 \u20ac \U0001F511", "", 'He said "hi",\nthen\r\nleft'],
    ["", "No group", "carol", "  spaced  ", "ftp://host", ""],
    ["Web", "Quotes only", "d", '""', "x", '"'],
    ["Work;Team", "Semi;colon", "e", "a\tb", "http://x/?a=1&b=2", "ends with newline\n"],
]


def write(name, text_bytes):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(text_bytes)


def expected(name, rows):
    with open(os.path.join(HERE, name + ".expected.json"), "w", encoding="utf-8") as f:
        json.dump(rows, f, ensure_ascii=False, indent=1)
        f.write("\n")


def csv_text(rows, **kwargs):
    out = io.StringIO(newline="")
    csv.writer(out, **kwargs).writerows(rows)
    return out.getvalue()


def read_back(text, **kwargs):
    return [row for row in csv.reader(io.StringIO(text, newline=""), **kwargs)]


def main():
    os.makedirs(HERE, exist_ok=True)
    # Python's default dialect: quotes only where needed, CR LF line ends.
    text = csv_text(ROWS)
    write("python_csv_minimal.csv", text.encode("utf-8"))
    expected("python_csv_minimal.csv", read_back(text))
    # Every field quoted, as password managers export.
    text = csv_text(ROWS, quoting=csv.QUOTE_ALL, lineterminator="\n")
    write("password_manager_export.csv", text.encode("utf-8"))
    expected("password_manager_export.csv", read_back(text))
    # UTF-16 with a byte-order mark (little-endian), semicolons.
    text = csv_text(ROWS, delimiter=";", quoting=csv.QUOTE_ALL)
    write("utf16_bom_semicolon.csv", text.encode("utf-16"))
    expected("utf16_bom_semicolon.csv", read_back(text, delimiter=";"))
    # Mac OS Roman: only characters the encoding has.
    roman_rows = [
        ["Title", "Password", "Notes"],
        ["Caf\u00e9", "\u00c4\u00d6\u00dc\u00df\u20ac\u2206", "na\u00efve \u00e0 la carte"],
        ["\u03c0 \u221e", "\u00b1\u00f7\u2260", "line one\nline two"],
    ]
    text = csv_text(roman_rows, lineterminator="\r")
    write("mac_roman.csv", text.encode("mac_roman"))
    expected("mac_roman.csv", read_back(text))


if __name__ == "__main__":
    main()
