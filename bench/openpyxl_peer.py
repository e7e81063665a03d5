"""What a user might do instead of the tool: the same job with openpyxl, for the benchmark.

Loads the workbook, drops the rows whose Category is blank and whose Date, Amount, Account and
Full Description equal an earlier row's, writes the kept rows back below the header (clearing
the rows freed at the bottom) and saves in place. Usage: openpyxl_peer.py WORKBOOK
"""

import sys

import openpyxl

KEY_COLUMNS = ("Date", "Amount", "Account", "Full Description")


def main(path):
    workbook = openpyxl.load_workbook(path)
    sheet = workbook["Transactions"]
    rows = list(sheet.iter_rows(values_only=True))
    header = rows[0]
    key_indices = [header.index(name) for name in KEY_COLUMNS]
    category = header.index("Category")
    seen = set()
    kept = []
    for row in rows[1:]:
        key = tuple(row[i] for i in key_indices)
        blank = row[category] is None or str(row[category]).strip() == ""
        if key in seen and blank:
            continue
        seen.add(key)
        kept.append(row)
    for offset, row in enumerate(kept):
        for column, value in enumerate(row, start=1):
            sheet.cell(row=offset + 2, column=column).value = value
    for sheet_row in range(len(kept) + 2, len(rows) + 1):
        for column in range(1, len(header) + 1):
            sheet.cell(row=sheet_row, column=column).value = None
    workbook.save(path)


if __name__ == "__main__":
    main(sys.argv[1])
