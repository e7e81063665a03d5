"""Reads a CSV file back with Python's own reader, for whole-program tests to check what a
spreadsheet application would see.

usage: read_csv.py FILE COLUMN...
Prints "byte-order mark" when the file begins with one, the header, then each row's fields in
the named columns as a JSON list; fails when a row has another number of fields than the
header."""

import csv
import json
import sys


def main():
    path, columns = sys.argv[1], sys.argv[2:]
    with open(path, "rb") as file:
        if file.read(3) == b"\xef\xbb\xbf":
            print("byte-order mark")
    with open(path, newline="", encoding="utf-8-sig") as file:
        rows = list(csv.reader(file, strict=True))
    header = rows[0]
    print(json.dumps(header))
    for row in rows[1:]:
        if len(row) != len(header):
            raise SystemExit("a row of %d fields under %d headings" % (len(row), len(header)))
        print(json.dumps([row[header.index(column)] for column in columns]))


if __name__ == "__main__":
    main()
