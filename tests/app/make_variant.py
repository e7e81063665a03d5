"""Writes a variant of a Transactions workbook for the whole-program tests.

usage: make_variant.py SOURCE TARGET KIND
KIND: no-sheet (the sheet renamed), no-category (the Category header renamed), empty-sheet
(every cell of the sheet removed), all-categorised (every blank Category filled, so no row
is an uncategorised copy), merged-cells (two cells of a transaction row merged), protected (the
sheet protected, its cells locked as they are by default), bank-headers (Date, Description,
Amount and Full Description named as a bank names them), no-amount, no-account (those headers
renamed), title-row (a title row above the header), hostile-text (a listed description holding
terminal escapes and a bidirectional override), table-in-rows (a table whose header lies among
the data rows), array-reaching-out (an array formula whose range reaches past the sheet's used
columns), tricky-texts (after a blank row, four pairs of a categorised row and its uncategorised
copy, whose descriptions hold a comma, quotes, a line break and a leading =), many-copies (600
more uncategorised copies of the second row, so the listing is cut)."""

import sys

import openpyxl
from openpyxl.worksheet.table import Table

# Headers renamed by each variant that renames them.
RENAMED = {
    "no-category": {"Category": "Kategorie"},
    "bank-headers": {"Date": "Posted", "Description": "Memo", "Amount": "Value",
                     "Full Description": "Payee"},
    "no-amount": {"Amount": "Amt"},
    "no-account": {"Account": "Card"},
}
# Stored as the escapes the file format has for control characters (ESC, BEL), so that the
# reader turns them into the characters themselves; U+202E reverses the text after it.
HOSTILE = "\u202eRTL _x001B_]0;PWNED_x0007__x001B_[31mRED_x001B_[0m SHOP"
# The description of a row the fixture's report lists.
LISTED = "VZWRLSS*APOCC VISB #0020 CHICAGO IL"


def main():
    source, target, kind = sys.argv[1:4]
    workbook = openpyxl.load_workbook(source)
    sheet = workbook["Transactions"]
    header = [cell.value for cell in sheet[1]]
    if kind == "no-sheet":
        sheet.title = "Register"
    elif kind in RENAMED:
        for old, new in RENAMED[kind].items():
            sheet.cell(row=1, column=header.index(old) + 1, value=new)
    elif kind == "title-row":
        sheet.insert_rows(1)
        sheet.cell(row=1, column=1, value="Budget 2024")
    elif kind == "hostile-text":
        column = header.index("Full Description") + 1
        for row in range(2, sheet.max_row + 1):
            if sheet.cell(row=row, column=column).value == LISTED:
                sheet.cell(row=row, column=column, value=HOSTILE)
    elif kind == "table-in-rows":
        column = header.index("Check Number") + 1
        letter = sheet.cell(row=10, column=column).column_letter
        for row, text in ((10, "Check"), (11, "101"), (12, "102")):
            sheet.cell(row=row, column=column, value=text)
        sheet.add_table(Table(displayName="Checks", ref=f"{letter}10:{letter}12"))
    elif kind == "array-reaching-out":
        past = sheet.max_column + 1
        anchor = sheet.cell(row=5, column=past)
        end = sheet.cell(row=6, column=past + 1).coordinate
        anchor.value = "=1+1"
        sheet.formula_attributes[anchor.coordinate] = {"t": "array",
                                                       "ref": f"{anchor.coordinate}:{end}"}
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
    elif kind == "tricky-texts":
        category = header.index("Category")
        description = header.index("Full Description")
        model = [cell.value for cell in sheet[2]]
        row = sheet.max_row + 2
        for text in ("Deli, Main St", 'Say "cheese"', "Two\nlines", "=1+2"):
            for filled in (True, False):
                values = list(model)
                values[description] = text
                values[category] = values[category] if filled else None
                for column, value in enumerate(values, start=1):
                    cell = sheet.cell(row=row, column=column, value=value)
                    if column == description + 1:
                        cell.data_type = "s"  # a text, even the one that looks like a formula
                row += 1
    elif kind == "many-copies":
        copy = [cell.value for cell in sheet[7]]
        for _ in range(600):
            sheet.append(copy)
    else:
        raise SystemExit("unknown variant " + kind)
    workbook.save(target)


if __name__ == "__main__":
    main()
