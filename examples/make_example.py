"""Writes budget-example.xlsx: a small Tiller-style workbook whose Transactions sheet holds a
few duplicate transactions of each kind the tool deals with.

usage: python3 make_example.py [TARGET]   (needs openpyxl)

What the sheet holds, by sheet row:
  3 and 14  the same coffee purchase; row 3 categorised, row 14 a later uncategorised copy
            -> row 14 goes
  5 and 9   the same grocery run; the uncategorised copy (row 5) stands above the categorised
            row -> row 5 goes
  6 and 16  the same pharmacy purchase, the copy's description in other letter case and
            spacing and its date with a time of day -> row 16 goes
  7, 11, 17 one streaming payment three times, never categorised -> rows 11 and 17 go, the
            topmost stays
  8 and 12  the same transfer categorised twice, in two categories -> both stay
  10 and 15 the same amount, date and description on two different accounts -> no match,
            both stay
  18 and 19 an April purchase and its uncategorised copy -> row 19 goes
"""

import datetime
import sys

import openpyxl
from openpyxl.styles import Font

HEADER = ["Date", "Description", "Category", "Amount", "Account", "Account #", "Institution",
          "Full Description", "Transaction ID", "Date Added"]

CHECKING = ("Everyday Checking", "xxxx4821", "Chase")
CARD = ("Sapphire Preferred", "xxxx1093", "Chase")
SAVINGS = ("Online Savings", "xxxx7712", "Ally Bank")


def day(month, day_of_month, hour=0, minute=0):
    return datetime.datetime(2024, month, day_of_month, hour, minute)


# Date, Description, Category, Amount, account, Full Description, Date Added.
ROWS = [
    (day(3, 1), "Payroll", "Paycheck", 3250.00, CHECKING, "ACME CORP DIRECT DEP PPD", day(3, 2)),
    (day(3, 2), "Blue Bottle", "Coffee Shops", -6.75, CARD, "SQ *BLUE BOTTLE COFFEE #0007",
     day(3, 3)),
    (day(3, 4), "Rent", "Rent", -1850.00, CHECKING, "ZELLE PAYMENT TO PROPERTY MGMT", day(3, 4)),
    (day(3, 5), "Whole Foods", None, -84.12, CARD, "WHOLEFDS #0017 SEATTLE WA", day(4, 20)),
    (day(3, 7), "CVS", "Pharmacy", -23.40, CHECKING, "CVS/PHARMACY #0020 SEATTLE WA", day(3, 8)),
    (day(3, 9), "Netflix", None, -15.49, CARD, "NETFLIX.COM", day(3, 10)),
    (day(3, 12), "Transfer", "Transfer", -500.00, CHECKING, "ONLINE TRANSFER TO SAV REF 0680",
     day(3, 12)),
    (day(3, 5), "Whole Foods", "Groceries", -84.12, CARD, "WHOLEFDS #0017 SEATTLE WA",
     day(3, 6)),
    (day(3, 15), "Shell", "Gas", -41.30, CHECKING, "SHELL OIL #0024 SEATTLE WA", day(3, 16)),
    (day(3, 9), "Netflix", None, -15.49, CARD, "NETFLIX.COM", day(4, 20)),
    (day(3, 12), "Transfer", "Savings", -500.00, CHECKING, "ONLINE TRANSFER TO SAV REF 0680",
     day(4, 20)),
    (day(4, 2), "Interest", "Interest", 1.92, SAVINGS, "INTEREST PAYMENT", day(4, 3)),
    (day(3, 2), "Blue Bottle", None, -6.75, CARD, "SQ *BLUE BOTTLE COFFEE #0007", day(4, 20)),
    (day(3, 15), "Shell", "Gas", -41.30, CARD, "SHELL OIL #0024 SEATTLE WA", day(3, 16)),
    (day(3, 7, 14, 32), "CVS", None, -23.40, CHECKING, "cvs/pharmacy  #0020 seattle wa",
     day(4, 20)),
    (day(3, 9), "Netflix", None, -15.49, CARD, "NETFLIX.COM", day(4, 21)),
    (day(4, 3), "Trader Joe's", "Groceries", -62.08, CARD, "TRADER JOE S #0028 SEATTLE WA",
     day(4, 4)),
    (day(4, 3), "Trader Joe's", None, -62.08, CARD, "TRADER JOE S #0028 SEATTLE WA", day(4, 21)),
]

CATEGORIES = [("Category", "Group", "Type"), ("Paycheck", "Income", "Income"),
              ("Interest", "Income", "Income"), ("Groceries", "Food", "Expense"),
              ("Coffee Shops", "Food", "Expense"), ("Rent", "Home", "Expense"),
              ("Pharmacy", "Health", "Expense"), ("Gas", "Auto", "Expense"),
              ("Transfer", "Transfer", "Transfer"), ("Savings", "Transfer", "Transfer")]


def main():
    target = sys.argv[1] if len(sys.argv) > 1 else "budget-example.xlsx"
    workbook = openpyxl.Workbook()
    sheet = workbook.active
    sheet.title = "Transactions"
    sheet.append(HEADER)
    for cell in sheet[1]:
        cell.font = Font(bold=True)
    for number, (date, description, category, amount, account, full, added) in enumerate(
            ROWS, start=1):
        sheet.append([date, description, category, amount, account[0], account[1], account[2],
                      full, "tx%04d" % number, added])
    for row in sheet.iter_rows(min_row=2):
        row[0].number_format = "m/d/yyyy"
        row[3].number_format = "$#,##0.00;-$#,##0.00"
        row[9].number_format = "m/d/yyyy"
    for column, width in zip("ABCDEFGHIJ", (11, 14, 14, 11, 20, 10, 12, 34, 14, 11)):
        sheet.column_dimensions[column].width = width
    categories = workbook.create_sheet("Categories")
    for row in CATEGORIES:
        categories.append(row)
    fixed = datetime.datetime(2024, 4, 21, 9, 0)
    workbook.properties.created = fixed
    workbook.properties.modified = fixed
    workbook.save(target)


if __name__ == "__main__":
    main()
