#!/usr/bin/python3
"""Removes the duplicate rows of a workbook whose Summary sheet totals its Transactions sheet,
then opens the result in LibreOffice set to recalculate on loading (a profile setting) and
checks that the totals count only the kept rows, and that the workbook asks for that
recalculation itself."""

import argparse
import csv
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile
from xml.etree import ElementTree

FIXTURE = "budget-summary-libreoffice.xlsx"
DROP = "3,4"  # the two uncategorised copies
CACHED = {"Total": "1822.76", "Count": "5", "Card": "-168.24"}
FRESH = {"Total": "1911.38", "Count": "3", "Card": "-84.12"}
CSV_FILTER = "csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,false,false,false,-1"
# ScRecalcOptions: 0 always, 1 never, 2 ask.
ALWAYS_RECALCULATE = """<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry"
 xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="OOXMLRecalcMode"
 oor:op="fuse"><value>0</value></prop></item>
</oor:items>
"""


def summary_shown(workbook, work_dir, recalculate):
    """Label -> value as LibreOffice shows the Summary sheet."""
    profile = tempfile.mkdtemp(prefix="lo-profile-", dir=work_dir)
    if recalculate:
        os.makedirs(os.path.join(profile, "user"))
        with open(os.path.join(profile, "user", "registrymodifications.xcu"), "w") as stream:
            stream.write(ALWAYS_RECALCULATE)
    out_dir = tempfile.mkdtemp(prefix="csv-", dir=work_dir)
    subprocess.run(["soffice", f"-env:UserInstallation=file://{profile}", "--headless",
                    "--norestore", "--convert-to", CSV_FILTER, "--outdir", out_dir, workbook],
                   capture_output=True, timeout=600, check=False)
    stem = os.path.splitext(os.path.basename(workbook))[0]
    path = os.path.join(out_dir, f"{stem}-Summary.csv")
    if not os.path.exists(path):
        return None
    with open(path, newline="", encoding="utf-8") as stream:
        return {row[0]: row[1] for row in csv.reader(stream) if len(row) >= 2}


def asks_for_recalculation(workbook):
    with zipfile.ZipFile(workbook) as archive:
        root = ElementTree.fromstring(archive.read("xl/workbook.xml"))
    return any(e.tag.endswith("}calcPr") and e.get("fullCalcOnLoad") in ("1", "true")
               for e in root.iter())


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--rewrite", required=True)
    parser.add_argument("--generate")
    parser.add_argument("--fixtures", required=True)
    arguments = parser.parse_args()
    failures = []
    with tempfile.TemporaryDirectory() as work_dir:
        workbook = os.path.join(work_dir, FIXTURE)
        shutil.copyfile(os.path.join(arguments.fixtures, "transactions", FIXTURE), workbook)
        before = summary_shown(workbook, work_dir, recalculate=False)
        if before != CACHED:
            failures.append(f"the fixture's cached totals are {before}, expected {CACHED}")
        result = subprocess.run([arguments.rewrite, workbook, "Transactions", DROP],
                                capture_output=True, text=True, check=False)
        if result.returncode != 0:
            failures.append(f"the rewrite failed: {result.stderr.strip()}")
        elif not asks_for_recalculation(workbook):
            failures.append("the rewritten workbook does not ask for a recalculation on opening")
        else:
            after = summary_shown(workbook, work_dir, recalculate=True)
            if after != FRESH:
                failures.append(f"recalculated on opening, the totals are {after}, "
                                f"expected {FRESH}")
    for failure in failures:
        print(f"FAIL: {failure}")
    print(f"{0 if failures else 1} passed, {1 if failures else 0} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
