#!/usr/bin/python3
"""Reads workbooks rewritten by the built-in engine with openpyxl and checks that they hold
exactly the expected rows, and that every other part of the package is unchanged."""

import datetime
import os
import re
import sys
import warnings

# No bytecode cache in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reader_check_common as common  # noqa: E402

try:
    import openpyxl
    from openpyxl.worksheet._reader import WorksheetReader
except ImportError:
    print("openpyxl is missing: install python3-openpyxl, or run this with /usr/bin/python3")
    sys.exit(1)

# openpyxl gives an empty cell under a hyperlink the link's target as its value, which would show
# up as a changed cell where a link stands on an empty cell; the check compares cell values only.
WorksheetReader.bind_hyperlinks = lambda self: None

# Fixtures openpyxl 3.0.9 itself cannot load (backslash or differently cased part names, Strict
# namespaces, styles outside xl/); any other original it fails on is a failure.
CANNOT_OPEN = {"backslash-part-names.xlsx", "excel-strict-iso-dates-fraction.xlsx",
               "part-names-case-differ-from-rels.xlsx", "root-level-parts-absolute-target.xlsx"}
ESCAPE = re.compile(r"_x([0-9A-Fa-f]{4})_")


def raw(value):
    """A reader value in a form that compares by type and value."""
    if isinstance(value, bool):
        return ("bool", value)
    if value is None or isinstance(value, (str, int, float, datetime.date, datetime.time,
                                           datetime.timedelta)):
        return value
    # Array and data-table formulas are objects without equality of their own.
    return (type(value).__name__, tuple(sorted((k, str(v)) for k, v in vars(value).items())))


def sheet_cells(path, sheet, data_only):
    """{(row, column): value} of the sheet's non-empty cells, and the cells holding formulas."""
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        workbook = openpyxl.load_workbook(path, data_only=data_only)
    worksheet = workbook[sheet]
    cells, formulas = {}, set()
    # The sparse cell store: a sheet styled out to XFD1048576 must not be walked cell by cell.
    for key, cell in worksheet._cells.items():
        if cell.value is None:
            continue
        cells[key] = raw(cell.value)
        if cell.data_type == "f":
            formulas.add(key)
    workbook.close()
    return cells, formulas


def normalise(value):
    if value is None:
        return None
    if isinstance(value, tuple):
        return value if value[0] == "bool" else ("text", repr(value))
    if isinstance(value, str):
        return ("text", value)
    if isinstance(value, (int, float)):
        return ("number", float(value))
    if isinstance(value, (datetime.datetime, datetime.date)):
        return ("moment", common.seconds_since_epoch(value), 1.0)
    if isinstance(value, datetime.time):
        return ("time", value.hour * 3600 + value.minute * 60 + value.second
                + value.microsecond / 1e6)
    return ("duration", value.total_seconds())


def decode_escapes(text):
    # openpyxl leaves _xHHHH_ escapes in shared strings as they are; the engine decodes them.
    return ESCAPE.sub(lambda match: chr(int(match.group(1), 16)), text)


def equal_for(date1904):
    def equal(expected, actual):
        # Assigning an empty text empties a cell in the spreadsheet application, so an empty
        # inline string and an empty cell are one value.
        expected, actual = (None if v == ("text", "") else v for v in (expected, actual))
        if common.same_value(expected, actual, date1904):
            return True
        return (expected is not None and actual is not None and expected[0] == "text"
                and actual[0] == "text"
                and decode_escapes(expected[1]) == decode_escapes(actual[1]))
    return equal


def check(outcome):
    case = outcome.case
    try:
        before, _ = sheet_cells(outcome.original, case.sheet, data_only=False)
        before_values, _ = sheet_cells(outcome.original, case.sheet, data_only=True)
    except Exception as error:
        message = f"openpyxl cannot read the original ({type(error).__name__}: {error})"
        if os.path.basename(case.source) in CANNOT_OPEN:
            outcome.notes.append(message + "; not compared")
        else:
            outcome.fail(message)
        return
    try:
        after, formulas = sheet_cells(outcome.rewritten, case.sheet, data_only=False)
    except Exception as error:
        outcome.fail(f"openpyxl cannot open the rewritten workbook: {type(error).__name__}: "
                     f"{error}")
        return
    left_over = sorted(key for key in formulas if outcome.in_rectangle(*key))
    if left_over:
        outcome.fail(f"{common.cell_name(*left_over[0])} in the rewritten rows still holds a "
                     f"formula ({len(left_over)} such cells)")
    common.compare_sheets(outcome, "openpyxl", before, after, normalise,
                          equal_for(case.date1904), before_values)


def check_all(outcomes, _work_dir):
    for outcome in outcomes:
        check(outcome)


if __name__ == "__main__":
    sys.exit(common.run_check(__doc__, check_all))
