"""Prints every sheet of a workbook as openpyxl reads it, one row per line, for whole-program
tests to compare a workbook before and after a run with a reader of its own.

usage: sheet_rows.py WORKBOOK [--without-rows N,N,...]
Rows at the end whose every cell is empty are left out; --without-rows leaves out those
1-based rows of the Transactions sheet, as a removal should have."""

import sys

import openpyxl


def main():
    path = sys.argv[1]
    without = set()
    if len(sys.argv) > 3 and sys.argv[2] == "--without-rows":
        without = {int(number) for number in sys.argv[3].split(",")}
    workbook = openpyxl.load_workbook(path)
    for sheet in workbook.worksheets:
        rows = [
            row
            for number, row in enumerate(sheet.iter_rows(values_only=True), start=1)
            if not (sheet.title == "Transactions" and number in without)
        ]
        while rows and all(value is None for value in rows[-1]):
            rows.pop()
        print("== " + sheet.title)
        for row in rows:
            print(repr(row))


if __name__ == "__main__":
    main()
