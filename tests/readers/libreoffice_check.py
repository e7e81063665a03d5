#!/usr/bin/python3
"""Converts workbooks rewritten by the built-in engine to CSV with LibreOffice in headless mode
and checks that they hold exactly the expected rows, and that every other part of the package is
unchanged."""

import csv
import datetime
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

# No bytecode cache in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reader_check_common as common  # noqa: E402

# Comma, double quote, UTF-8, from line 1, default cell formats, US English, text cells not all
# quoted, (import only), values rather than as shown, no formulas, (import only), every sheet to
# its own file (LibreOffice 7.2 and later).
CSV_FILTER = "csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,false,false,false,-1"
CONVERT_TIMEOUT_SECONDS = 600
# Fixtures LibreOffice 7.4 itself cannot load; any other original it fails on is a failure.
CANNOT_OPEN = {"backslash-part-names.xlsx", "part-names-case-differ-from-rels.xlsx"}
# LibreOffice shows at most 15 significant digits of a number.
SHOWN_DIGITS = 15

US_DATE = re.compile(r"(\d\d)/(\d\d)/(\d{4})(?: (\d\d):(\d\d):(\d\d(?:\.\d+)?))?")
ISO_DATE = re.compile(r"(\d{4})-(\d\d)-(\d\d)(?:[ T](\d\d):(\d\d):(\d\d(?:\.\d+)?))?")
CLOCK = re.compile(r"(\d\d):(\d\d):(\d\d(?:\.\d+)?) (AM|PM)")
ELAPSED = re.compile(r"(-?)(\d+):(\d\d):(\d\d(?:\.\d+)?)")
NUMBER = re.compile(r"-?(\d+\.?\d*|\.\d+)(E[+-]?\d+)?(%?)", re.IGNORECASE)


def soffice():
    for name in ("soffice", "libreoffice"):
        path = shutil.which(name)
        if path:
            return path
    return None


def convert(paths, out_dir, profile_dir):
    """Converts every sheet of every workbook in one LibreOffice run; returns its output."""
    command = [soffice(), f"-env:UserInstallation=file://{profile_dir}", "--headless",
               "--norestore", "--convert-to", CSV_FILTER, "--outdir", out_dir] + paths
    try:
        result = subprocess.run(command, capture_output=True, timeout=CONVERT_TIMEOUT_SECONDS)
    except subprocess.TimeoutExpired:
        return "LibreOffice did not finish in time"
    return (result.stdout + result.stderr).decode("utf-8", "replace")


def converted(path, out_dir):
    stem = os.path.splitext(os.path.basename(path))[0]
    return glob.glob(os.path.join(glob.escape(out_dir), glob.escape(stem) + "-*.csv"))


def convert_all(paths, out_dir, profile_dir):
    """Converts in batches, since every start of LibreOffice costs seconds; a file that stopped
    a batch is tried again on its own."""
    log = convert(paths, out_dir, profile_dir)
    missing = [path for path in paths if not converted(path, out_dir)]
    for path in missing:
        log += convert([path], out_dir, profile_dir)
    return log


def csv_cells(path):
    cells = {}
    with open(path, newline="", encoding="utf-8") as stream:
        for row, fields in enumerate(csv.reader(stream), start=1):
            for column, text in enumerate(fields, start=1):
                if text != "":
                    cells[(row, column)] = text
    return cells


def excel_moment(seconds, date1904):
    """LibreOffice has no 1900-02-29: its dates before March 1900 are a day earlier than Excel's
    for the same serial. Moments are compared as Excel counts."""
    if date1904:
        return seconds
    return common.excel_serial_to_seconds(seconds / common.SECONDS_PER_DAY, False)


def parse_shown(text, date1904):
    """The value behind a text as LibreOffice shows it in CSV."""
    for pattern in (US_DATE, ISO_DATE):
        match = pattern.fullmatch(text)
        if match:
            if pattern is US_DATE:
                month, day, year = (int(g) for g in match.groups()[:3])
            else:
                year, month, day = (int(g) for g in match.groups()[:3])
            hour, minute, second = match.groups()[3:]
            day_start = common.seconds_since_epoch(datetime.date(year, month, day))
            if hour is None:
                return ("moment", excel_moment(day_start, date1904), common.SECONDS_PER_DAY)
            seconds = day_start + int(hour) * 3600 + int(minute) * 60 + float(second)
            return ("moment", excel_moment(seconds, date1904), 1.0)
    match = CLOCK.fullmatch(text)
    if match:
        hour = int(match.group(1)) % 12 + (12 if match.group(4) == "PM" else 0)
        return ("time", hour * 3600 + int(match.group(2)) * 60 + float(match.group(3)))
    match = ELAPSED.fullmatch(text)
    if match:
        sign, hours = match.group(1), int(match.group(2))
        total = hours * 3600 + int(match.group(3)) * 60 + float(match.group(4))
        if not sign and hours < 24:
            return ("time", total)
        return ("duration", -total if sign else total)
    if text in ("TRUE", "FALSE"):
        return ("bool", text == "TRUE")
    match = NUMBER.fullmatch(text)
    if match:
        number = float(text.rstrip("%"))
        return ("number", number / 100 if match.group(3) else number)
    return ("text", text)


def normalise(text):
    return None if text is None else ("shown", text)


def equal_for(date1904):
    def equal(expected, actual):
        if expected is None or actual is None:
            # An engine text of "" and an empty cell look alike in CSV.
            other = actual if expected is None else expected
            return other is None or other == ("text", "") or other == ("shown", "")
        if expected[0] == "shown" and actual[0] == "shown" and expected[1] == actual[1]:
            return True
        if expected[0] == "text":
            return actual[0] == "shown" and actual[1] == expected[1]
        want = parse_shown(expected[1], date1904) if expected[0] == "shown" else expected
        return common.same_value(want, parse_shown(actual[1], date1904), date1904,
                                 SHOWN_DIGITS)
    return equal


def sheet_csv(path, sheet, out_dir):
    """The CSV LibreOffice wrote for a sheet: named after the sheet, which LibreOffice renames on
    import when the name clashes (sheet1 became "sheet1 -1")."""
    stem = os.path.splitext(os.path.basename(path))[0]
    candidate = os.path.join(out_dir, f"{stem}-{sheet}.csv")
    if os.path.exists(candidate):
        return candidate
    pattern = glob.escape(f"{stem}-{sheet}") + "*.csv"
    renamed = glob.glob(os.path.join(glob.escape(out_dir), pattern))
    return renamed[0] if len(renamed) == 1 else None


def check_all(outcomes, work_dir):
    if soffice() is None:
        for outcome in outcomes:
            outcome.fail("LibreOffice (soffice) is not installed: libreoffice-calc-nogui")
        return
    original_dir = os.path.join(work_dir, "csv", "original")
    rewritten_dir = os.path.join(work_dir, "csv", "rewritten")
    os.makedirs(original_dir)
    os.makedirs(rewritten_dir)
    profile_dir = tempfile.mkdtemp(prefix="lo-profile-")
    try:
        log = convert_all([o.original for o in outcomes], original_dir, profile_dir)
        log += convert_all([o.rewritten for o in outcomes], rewritten_dir, profile_dir)
    finally:
        shutil.rmtree(profile_dir, ignore_errors=True)
    for outcome in outcomes:
        case = outcome.case
        if case.package.holds_pivot_table(case.sheet_part):
            # LibreOffice draws a pivot table afresh from its cache on loading, over the cells.
            outcome.notes.append("holds a pivot table, which LibreOffice redraws; not compared")
            continue
        before_csv = sheet_csv(outcome.original, case.sheet, original_dir)
        if before_csv is None:
            if os.path.basename(case.source) in CANNOT_OPEN:
                outcome.notes.append("LibreOffice cannot load the original; not compared")
            else:
                outcome.fail("LibreOffice did not convert the original workbook")
            continue
        after_csv = sheet_csv(outcome.rewritten, case.sheet, rewritten_dir)
        if after_csv is None:
            name = os.path.basename(outcome.rewritten)
            said = [line for line in log.splitlines() if name in line and "convert" not in line]
            outcome.fail("LibreOffice did not convert the rewritten workbook"
                         + (f": {said[0]}" if said else ""))
            continue
        # LibreOffice recalculates some formulas on load (RAND, and any without a cached
        # value), so what it shows of the original's formula cells is not what the file holds.
        common.compare_sheets(outcome, "LibreOffice", csv_cells(before_csv),
                              csv_cells(after_csv), normalise, equal_for(case.date1904),
                              unknown_sources=common.formula_cells(case.package,
                                                                   case.sheet_part))


if __name__ == "__main__":
    sys.exit(common.run_check(__doc__, check_all))
