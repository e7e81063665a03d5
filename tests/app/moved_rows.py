"""The six-row workbook of the whole-program test of moving rows, and what a reader sees on its
Transactions rows afterwards.

usage: moved_rows.py make WORKBOOK [--copy-annotated]
       moved_rows.py describe WORKBOOK            (as openpyxl reads it)
       moved_rows.py describe-libreoffice WORKBOOK FOLDER
                                                 (as LibreOffice reads it: saved again by
                                                  LibreOffice into FOLDER, then described)
Rows 2 to 6: a grocery purchase, a categorised gas-station payment and its uncategorised copy,
a payroll deposit (filled yellow, a note on its description, a link on its account, its amount
in a number format), and a hidden transfer. The copy's amount cell has a date format; with
--copy-annotated the copy has a note and a link of its own."""

import datetime
import os
import shutil
import subprocess
import sys
import warnings

import openpyxl
from openpyxl.comments import Comment
from openpyxl.styles import PatternFill

HEADER = ["Date", "Description", "Category", "Amount", "Account", "Full Description"]
YELLOW = "FFFFFF00"


def make(path, copy_annotated):
    workbook = openpyxl.Workbook()
    sheet = workbook.active
    sheet.title = "Transactions"
    sheet.append(HEADER)
    rows = [
        (datetime.date(2024, 5, 1), "Groceries", "Food", -54.2, "Checking", "SAFEWAY #1"),
        (datetime.date(2024, 5, 2), "Gas", "Auto", -40.0, "Checking", "SHELL OIL 123"),
        (datetime.date(2024, 5, 2), "Gas", None, -40.0, "Checking", "SHELL OIL 123"),
        (datetime.date(2024, 5, 3), "Payroll", "Income", 2500.0, "Checking", "ACME PAYROLL"),
        (datetime.date(2024, 5, 4), "Transfer", "Savings", -300.0, "Checking", "TRANSFER 9"),
    ]
    for row in rows:
        sheet.append(row)
    for number in range(2, 7):
        sheet.cell(row=number, column=1).number_format = "yyyy-mm-dd"
        sheet.cell(row=number, column=4).number_format = "#,##0.00"
    sheet.cell(row=4, column=4).number_format = "yyyy-mm-dd"
    for column in range(1, 7):
        sheet.cell(row=5, column=column).fill = PatternFill("solid", fgColor=YELLOW)
    sheet.cell(row=5, column=2).comment = Comment("Check this payroll amount with HR", "Me")
    sheet.cell(row=5, column=5).hyperlink = "https://bank.example/payroll"
    sheet.row_dimensions[6].hidden = True
    if copy_annotated:
        sheet.cell(row=4, column=2).comment = Comment("Imported twice?", "Me")
        sheet.cell(row=4, column=5).hyperlink = "https://bank.example/gas"
    workbook.save(path)


def describe(path):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        workbook = openpyxl.load_workbook(path)
    sheet = workbook["Transactions"]
    for number in range(2, sheet.max_row + 1):
        cells = [sheet.cell(row=number, column=column) for column in range(1, 7)]
        if all(cell.value is None for cell in cells):
            continue
        fill = cells[1].fill
        filled = fill.fill_type == "solid" and fill.fgColor.rgb == YELLOW
        note = cells[1].comment.text.strip() if cells[1].comment else None
        link = cells[4].hyperlink.target if cells[4].hyperlink else None
        print(number, cells[1].value, "amount:" + cells[3].number_format,
              "yellow" if filled else "plain", "hidden" if sheet.row_dimensions[number].hidden
              else "shown", "note:" + repr(note), "link:" + repr(link))


def describe_libreoffice(path, folder):
    soffice = shutil.which("soffice") or shutil.which("libreoffice")
    if soffice is None:
        raise SystemExit("LibreOffice (soffice) is not installed: libreoffice-calc-nogui")
    profile = os.path.join(folder, "profile")
    out = os.path.join(folder, "saved")
    subprocess.run([soffice, f"-env:UserInstallation=file://{profile}", "--headless",
                    "--norestore", "--convert-to", "xlsx:Calc MS Excel 2007 XML", "--outdir",
                    out, path], check=True, capture_output=True, timeout=300)
    describe(os.path.join(out, os.path.basename(path)))


def main():
    command, path = sys.argv[1:3]
    if command == "make":
        make(path, "--copy-annotated" in sys.argv[3:])
    elif command == "describe":
        describe(path)
    elif command == "describe-libreoffice":
        describe_libreoffice(path, sys.argv[3])
    else:
        raise SystemExit("unknown command " + command)


if __name__ == "__main__":
    main()
