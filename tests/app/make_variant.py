"""Writes a variant of a Transactions workbook for the whole-program tests.

usage: make_variant.py SOURCE TARGET KIND
KIND: no-sheet (the sheet renamed), no-category (the Category header renamed), empty-sheet
(every cell of the sheet removed), all-categorised (every blank Category filled, so no row
is an uncategorised copy), merged-cells (two cells of a transaction row merged), protected (the
sheet protected, its cells locked as they are by default)."""

import sys

import openpyxl


def main():
    source, target, kind = sys.argv[1:4]
    workbook = openpyxl.load_workbook(source)
    sheet = workbook["Transactions"]
    header = [cell.value for cell in sheet[1]]
    if kind == "no-sheet":
        sheet.title = "Register"
    elif kind == "no-category":
        sheet.cell(row=1, column=header.index("Category") + 1, value="Kategorie")
    elif kind == "empty-sheet":
        workbook.remove(sheet)
        workbook.create_sheet("Transactions", 0)
    elif kind == "all-categorised":
        column = header.index("Category") + 1
        for row in range(2, sheet.max_row + 1):
            if sheet.cell(row=row, column=column).value in (None, ""):
                sheet.cell(row=row, column=column, value="Shopping")
    elif kind == "merged-cells":
        sheet.merge_cells("B10:C10")
    elif kind == "protected":
        sheet.protection.sheet = True
    else:
        raise SystemExit("unknown variant " + kind)
    workbook.save(target)


if __name__ == "__main__":
    main()
