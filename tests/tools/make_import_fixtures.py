#!/usr/bin/env python3
"""Writes the import fixtures of tests/data/import with programs other than ours.

Run once from the repository root:  python3 tests/tools/make_import_fixtures.py
Each CSV comes with NAME.expected.json: the rows as Python's csv module reads them back,
which is what the importer must give for every field.
"""
import base64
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



def ssh_key_lines():
    """A private key's shape: 36 lines of Base64 between the two marker lines."""
    body = bytes((i * 37 + 11) % 256 for i in range(36 * 52))
    encoded = base64.b64encode(body).decode("ascii")
    lines = [encoded[i:i + 70] for i in range(0, 36 * 70, 70)]
    return ["-----BEGIN OPENSSH PRIVATE KEY-----"] + lines + ["-----END OPENSSH PRIVATE KEY-----"]


KEEPASSXC_ROWS = [
    ["Group", "Title", "Username", "Password", "URL", "Notes", "TOTP", "Icon", "Last Modified", "Created"],
    ["Root", "Mail", "alice@example.org", "mail-pw", "https://mail.example.org", "", "", "0",
     "2026-11-02T09:14:55Z", "2025-03-08T18:02:11Z"],
    ["Root/Servers", "Build server", "deploy", "", "ssh://build.example.org", "\n".join(ssh_key_lines()),
     "", "30", "2026-10-21T07:45:00Z", "2024-06-30T12:00:00Z"],
    ["Root/Bank", "Bank, savings", "bob", "p\"w,1;2", "https://bank.example.org", "PIN in the safe", "", "0",
     "2026-01-01T00:00:00Z", "2026-01-01T00:00:00Z"],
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
    # KeePassXC's CSV export: its ten columns, every field quoted, line feeds; one entry keeps
    # an SSH private key of 38 lines in its notes.
    text = csv_text(KEEPASSXC_ROWS, quoting=csv.QUOTE_ALL, lineterminator="\n")
    write("keepassxc_ssh_key.csv", text.encode("utf-8"))
    expected("keepassxc_ssh_key.csv", read_back(text))
    # Two comma columns, one note of three lines, the middle one empty.
    note_rows = [["Title", "Notes"], ["Server", "first line\n\nthird line"], ["Mail", "one line"]]
    text = csv_text(note_rows)
    write("two_columns_note.csv", text.encode("utf-8"))
    expected("two_columns_note.csv", read_back(text))
    # Windows code page 1252, as spreadsheets on Windows save CSV: letters of Latin 1 and
    # characters only 1252 has (euro sign, dashes, curly quotes).
    cp1252_rows = [
        ["Title", "Password", "Notes"],
        ["Caf\u00e9", "\u20ac100 \u00e0 la carte", "na\u00efve \u2013 \u201cquoted\u201d"],
        ["\u00c5ngstr\u00f6m", "\u00df\u00f7\u00b1", "Stra\u00dfe \u2026"],
    ]
    text = csv_text(cp1252_rows)
    write("windows_1252.csv", text.encode("cp1252"))
    expected("windows_1252.csv", read_back(text))
    # UTF-16 little-endian without a byte-order mark, tab-separated, as some Windows programs
    # write "Unicode text".
    utf16_rows = [["Title", "Password", "Notes"], ["Caf\u00e9", "\u20ac5 \u00fc", "plain"], ["Bank", "pw", ""]]
    text = csv_text(utf16_rows, delimiter="\t")
    write("utf16le_no_bom.tsv", text.encode("utf-16-le"))
    expected("utf16le_no_bom.tsv", read_back(text, delimiter="\t"))


if __name__ == "__main__":
    main()
