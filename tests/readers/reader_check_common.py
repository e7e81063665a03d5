"""What the independent-reader checks share: the workbooks to rewrite, running the rewrite tool,
the byte-for-byte package comparison, and comparing cell values across readers.

A check rewrites a copy of each workbook with xlsx_rewrite (dropping a few data rows), then
compares what a reader sees in the original and in the rewritten copy:
  - inside the rewritten rectangle, the kept rows in order and nothing below them;
  - outside it (the header row, everything right, left or below), exactly what was there;
  - the values the engine reported for the kept rows, as the reader shows them.
"""

import argparse
import datetime
import io
import json
import math
import os
import posixpath
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
import zipfile
from dataclasses import dataclass, field

SECONDS_PER_DAY = 86400.0
EPOCH = datetime.datetime(1899, 12, 30)
DAYS_1900_TO_1904 = 1462

# Drops the first, the third and the last data row, so that every later row moves.
FIXTURE_DROP = "0,2,-1"
GENERATED_DROP = "every:29"
GENERATED_SIZES = ((300, 1), (2000, 2), (12000, 3))  # the last read and rewritten in pieces
REWRITE_TIMEOUT_SECONDS = 120


@dataclass
class Case:
    """One sheet of one workbook to rewrite."""

    ident: str
    source: str
    sheet: str
    sheet_part: str
    drop: str
    date1904: bool
    package: "Package"


@dataclass
class Outcome:
    case: Case
    original: str = ""
    rewritten: str = ""
    meta: dict = field(default_factory=dict)
    kept_rows: list = field(default_factory=list)
    failures: list = field(default_factory=list)
    notes: list = field(default_factory=list)
    refused: bool = False

    def fail(self, message):
        self.failures.append(message)

    def rectangle(self):
        """Rows and columns the rewrite cleared (1-based, inclusive), or None if it cleared none."""
        width = self.meta["width"]
        if width == 0:
            return None
        first_column = self.meta["first_column"]
        return (self.meta["first_row"] + 1, self.meta["cleared_last_row"], first_column,
                first_column + width - 1)

    def in_rectangle(self, row, column):
        box = self.rectangle()
        return box is not None and box[0] <= row <= box[1] and box[2] <= column <= box[3]

    def used_box(self):
        """The used range as the engine reported it, or None when empty."""
        if self.meta["grid_rows"] == 0 or self.meta["width"] == 0:
            return None
        first_row, first_column = self.meta["first_row"], self.meta["first_column"]
        return (first_row, first_row + self.meta["grid_rows"] - 1, first_column,
                first_column + self.meta["width"] - 1)


# ----------------------------------------------------------------------------------------------
# Package structure


def local_name(tag):
    return tag.rsplit("}", 1)[-1]


def attribute(element, name):
    """An attribute by local name, whatever its namespace."""
    for key, value in element.attrib.items():
        if local_name(key) == name:
            return value
    return None


def normal_part_name(name):
    return name.replace("\\", "/").lstrip("/")


class Package:
    """Parts of an OPC package found through its relationships, names compared without case."""

    def __init__(self, path):
        self.path = path
        with zipfile.ZipFile(path) as archive:
            self.entries = {normal_part_name(info.filename).lower(): info.filename
                            for info in archive.infolist()}
        self.workbook_part = self._office_document()
        self.workbook_rels_part = rels_part_of(self.workbook_part)
        self.relationships = self._relationships(self.workbook_part)
        self.date1904 = False
        self.sheets = []
        for element in ElementTree.fromstring(self.read(self.workbook_part)).iter():
            name = local_name(element.tag)
            if name == "workbookPr":
                self.date1904 = (attribute(element, "date1904") or "").lower() in ("1", "true")
            elif name == "sheet":
                kind, part = self.relationships.get(attribute(element, "id"), ("", ""))
                self.sheets.append((attribute(element, "name"), kind, part))
        self.calc_chain_part = self._part_of_type("calcChain")
        self.shared_strings_part = self._part_of_type("sharedStrings")
        self.styles_part = self._part_of_type("styles")
        self.pivot_cache_parts = [part for kind, part in self.relationships.values()
                                  if kind == "pivotCacheDefinition"]

    def holds_pivot_table(self, sheet_part):
        return any(kind == "pivotTable" for kind, _ in self._relationships(sheet_part).values())

    def _part_of_type(self, kind):
        return next((part for part_kind, part in self.relationships.values() if part_kind == kind),
                    None)

    def entry(self, part):
        """The zip entry name of a part, or None."""
        return self.entries.get(normal_part_name(part).lower()) if part else None

    def read(self, part):
        with zipfile.ZipFile(self.path) as archive:
            return archive.read(self.entry(part))

    def _office_document(self):
        for kind, target in self._relationships("").values():
            if kind == "officeDocument":
                return target
        raise ValueError("no officeDocument relationship")

    def _relationships(self, source_part):
        """Relationship id -> (type's last segment, resolved target part) of a part."""
        rels = rels_part_of(source_part)
        if self.entry(rels) is None:
            return {}
        base = posixpath.dirname(source_part)
        result = {}
        for element in ElementTree.fromstring(self.read(rels)).iter():
            if local_name(element.tag) != "Relationship":
                continue
            if element.get("TargetMode") == "External":
                continue
            target = element.get("Target", "").replace("\\", "/")
            if target.startswith("/"):
                part = target.lstrip("/")
            else:
                part = posixpath.normpath(posixpath.join(base, target))
            result[element.get("Id")] = (element.get("Type", "").rsplit("/", 1)[-1], part)
        return result


def rels_part_of(part):
    if not part:
        return "_rels/.rels"
    return posixpath.join(posixpath.dirname(part), "_rels", posixpath.basename(part) + ".rels")


# ----------------------------------------------------------------------------------------------
# The workbooks to check


def refused_fixtures(manifest_path):
    """The fixtures the manifest expects the engine to refuse."""
    with open(manifest_path, encoding="utf-8") as manifest:
        for line in manifest:
            if line.startswith("Files expected to be refused"):
                return set(re.findall(r"`([^`]+)`", line))
    raise ValueError(f"{manifest_path}: no list of refused files")


def safe_ident(text):
    return re.sub(r"[^A-Za-z0-9._-]", "_", text)


def cases_of(path, ident, drop, only_sheet=None):
    package = Package(path)
    cases = []
    for index, (name, kind, part) in enumerate(package.sheets, start=1):
        if kind != "worksheet" or (only_sheet is not None and name != only_sheet):
            continue
        cases.append(Case(f"{ident}--{index}", path, name, part, drop, package.date1904,
                          package))
    return cases


def collect_cases(fixtures_dir, generator, work_dir, only=None):
    real_dir = os.path.join(fixtures_dir, "real")
    refused = refused_fixtures(os.path.join(real_dir, "MANIFEST.md"))
    cases = []
    for name in sorted(os.listdir(real_dir)):
        if name == "MANIFEST.md" or name in refused:
            continue
        cases += cases_of(os.path.join(real_dir, name), safe_ident(os.path.splitext(name)[0]),
                          FIXTURE_DROP)
    transactions_dir = os.path.join(fixtures_dir, "transactions")
    for name in sorted(os.listdir(transactions_dir)):
        if name.endswith(".xlsx"):
            cases += cases_of(os.path.join(transactions_dir, name),
                              safe_ident(os.path.splitext(name)[0]), GENERATED_DROP,
                              "Transactions")
    generated_dir = os.path.join(work_dir, "generated")
    os.makedirs(generated_dir, exist_ok=True)
    for rows, seed in GENERATED_SIZES:
        path = os.path.join(generated_dir, f"generated-{rows}.xlsx")
        subprocess.run([generator, str(rows), path, str(seed)], check=True)
        cases += cases_of(path, f"generated-{rows}", GENERATED_DROP, "Transactions")
    if only:
        cases = [case for case in cases if any(word in case.ident for word in only)]
    return cases


# ----------------------------------------------------------------------------------------------
# Rewriting


# Rewrites the engine refuses, with a part of its message: a table's header row stands among
# what the tool takes for data rows (below titles, or further down the sheet).
REFUSED_REWRITES = {
    ("excel2013-pivot-on-table-structured-refs-cross-sheet.xlsx", "Table"):
        "'SmallCity' (row 2) lies among the rows to rewrite",
    ("excelize-abs-target-table-comments-offset.xlsx", "Sheet1"):
        "'Table1' (row 21) lies among the rows to rewrite",
}


def rewrite(case, tool, work_dir):
    """Copies the workbook twice (original, rewritten) and rewrites the second copy."""
    outcome = Outcome(case)
    extension = os.path.splitext(case.source)[1]
    outcome.original = os.path.join(work_dir, "original", case.ident + extension)
    outcome.rewritten = os.path.join(work_dir, "rewritten", case.ident + extension)
    for path in (outcome.original, outcome.rewritten):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        shutil.copyfile(case.source, path)
    try:
        result = subprocess.run([tool, outcome.rewritten, case.sheet, case.drop],
                                capture_output=True, timeout=REWRITE_TIMEOUT_SECONDS)
    except subprocess.TimeoutExpired:
        outcome.fail(f"xlsx_rewrite did not finish within {REWRITE_TIMEOUT_SECONDS} s")
        return outcome
    if result.returncode != 0:
        message = result.stderr.decode("utf-8", "replace").strip().splitlines()
        expected = REFUSED_REWRITES.get((os.path.basename(case.source), case.sheet))
        if expected and any(expected in line for line in message):
            with open(case.source, "rb") as old, open(outcome.rewritten, "rb") as new:
                if old.read() == new.read():
                    outcome.refused = True
                    outcome.notes.append(f"refused as expected ({expected}), file unchanged")
                    return outcome
        outcome.fail(f"xlsx_rewrite exited with {result.returncode}: "
                     + (" | ".join(message[-3:]) if message else "no message"))
        return outcome
    try:
        lines = result.stdout.decode("utf-8").splitlines()
        outcome.meta = json.loads(lines[0])
        outcome.kept_rows = [json.loads(line) for line in lines[1:]]
    except (UnicodeDecodeError, ValueError, IndexError) as error:
        outcome.fail(f"xlsx_rewrite printed something unreadable: {error}")
    return outcome


# ----------------------------------------------------------------------------------------------
# Package comparison


def raw_entries(path):
    """Entry name -> (CRC, method, compressed bytes), read without inflating."""
    entries = {}
    with zipfile.ZipFile(path) as archive, open(path, "rb") as stream:
        for info in archive.infolist():
            stream.seek(info.header_offset)
            header = stream.read(30)
            name_length, extra_length = struct.unpack("<HH", header[26:30])
            stream.seek(info.header_offset + 30 + name_length + extra_length)
            entries[info.filename] = (info.CRC, info.compress_type,
                                      stream.read(info.compress_size))
    return entries


def children_signature(element):
    return [ElementTree.tostring(child) for child in element]


def appended_only(before, after):
    """True when after differs from before only by elements appended to its lists (and counts)."""
    old, new = ElementTree.fromstring(before), ElementTree.fromstring(after)
    if old.tag != new.tag or len(new) < len(old):
        return False
    for old_child, new_child in zip(old, new):
        old_items, new_items = children_signature(old_child), children_signature(new_child)
        if old_child.tag != new_child.tag or new_items[:len(old_items)] != old_items:
            return False
        old_attributes = {k: v for k, v in old_child.attrib.items() if k != "count"}
        new_attributes = {k: v for k, v in new_child.attrib.items() if k != "count"}
        if old_attributes != new_attributes:
            return False
    return True


def without_flag(data, element_name, flag):
    """The part in canonical form without flag on its first element_name, and whether the flag
    was on; an element holding nothing but the flag goes with it."""
    root = ElementTree.fromstring(data)
    parents = {child: parent for parent in root.iter() for child in parent}
    found = next((e for e in root.iter() if local_name(e.tag) == element_name), None)
    on = found is not None and found.get(flag) in ("1", "true")
    if found is not None:
        found.attrib.pop(flag, None)
        if not found.attrib and len(found) == 0 and found in parents:
            parents[found].remove(found)
    return ElementTree.canonicalize(ElementTree.tostring(root)), on


def only_flag_set(before, after, element_name, flag):
    """True when after is before with flag="1" set on its element_name, and nothing else."""
    old, _ = without_flag(before, element_name, flag)
    new, on = without_flag(after, element_name, flag)
    return on and old == new


def relationship_set(data, drop_type=None):
    return {(e.get("Id"), e.get("Type"), e.get("Target"), e.get("TargetMode"))
            for e in ElementTree.fromstring(data).iter()
            if local_name(e.tag) == "Relationship"
            and not (drop_type and e.get("Type", "").endswith(drop_type))}


def content_type_set(data, drop_part):
    return {(local_name(e.tag), e.get("Extension"), e.get("PartName"), e.get("ContentType"))
            for e in ElementTree.fromstring(data).iter()
            if e.get("PartName", "").lower() != "/" + drop_part.lower()}


CELL_REFERENCE = re.compile(r"\$?([A-Za-z]{1,3})\$?(\d+)")


def parse_reference(reference):
    match = CELL_REFERENCE.fullmatch(reference)
    if match is None:
        raise ValueError(f"bad cell reference {reference!r}")
    column = 0
    for letter in match.group(1).upper():
        column = column * 26 + ord(letter) - ord("A") + 1
    return int(match.group(2)), column


def formula_cells(package, sheet_part):
    """Positions of the cells whose value a formula computes, array ranges included."""
    cells, row, column = set(), 0, 0
    source = io.BytesIO(package.read(sheet_part))
    for event, element in ElementTree.iterparse(source, events=("start", "end")):
        if event == "end":
            element.clear()
            continue
        name = local_name(element.tag)
        if name == "row":
            row, column = (int(element.get("r")) if element.get("r") else row + 1), 0
        elif name == "c":
            reference = element.get("r")
            row, column = parse_reference(reference) if reference else (row, column + 1)
        elif name == "f":
            cells.add((row, column))
            if element.get("t") == "array" and element.get("ref"):
                corners = [parse_reference(r) for r in element.get("ref").split(":")]
                first, last = corners[0], corners[-1]
                cells.update((r, c) for r in range(first[0], last[0] + 1)
                             for c in range(first[1], last[1] + 1))
    return cells


def has_formula(sheet_xml):
    return re.search(rb"<(?:\w+:)?f[\s>/]", sheet_xml) is not None


def check_package(outcome):
    """Every entry but the rewritten sheet keeps its compressed bytes, except where the
    rewrite had a reason to change it."""
    case, package = outcome.case, outcome.case.package
    before, after = raw_entries(outcome.original), raw_entries(outcome.rewritten)
    with zipfile.ZipFile(outcome.original) as old, zipfile.ZipFile(outcome.rewritten) as new:
        def read_pair(part):
            entry = package.entry(part)
            return old.read(entry), (new.read(entry) if entry in after else None)

        sheet_entry = package.entry(case.sheet_part)
        calc_entry = package.entry(package.calc_chain_part)
        formulas = has_formula(old.read(sheet_entry))
        wrote_dates = any(kind in ("date", "date_time") for row in outcome.kept_rows
                          for kind, _ in row)
        calc_removed = calc_entry is not None and calc_entry not in after
        changed = [name for name in before if name in after and before[name] != after[name]]
        for name in before:
            if name not in after and name != calc_entry:
                outcome.fail(f"zip entry {name} is missing after the rewrite")
        for name in after:
            if name not in before:
                outcome.fail(f"zip entry {name} was added by the rewrite")
        if calc_removed:
            if formulas:
                outcome.notes.append("calcChain removed")
            else:
                outcome.fail(f"{calc_entry} removed though the sheet had no formula")
        workbook_entry = package.entry(package.workbook_part)
        rewritten = bool(changed) or calc_removed
        if rewritten and not without_flag(read_pair(package.workbook_part)[1], "calcPr",
                                          "fullCalcOnLoad")[1]:
            outcome.fail(f"{workbook_entry} does not ask for a recalculation on opening")
        cache_entries = {package.entry(part): part for part in package.pivot_cache_parts}
        for name in changed:
            if name == sheet_entry:
                continue
            if name == workbook_entry:
                if not only_flag_set(*read_pair(package.workbook_part), "calcPr",
                                     "fullCalcOnLoad"):
                    outcome.fail(f"{name} changed beyond asking for a recalculation on opening")
            elif name in cache_entries:
                if only_flag_set(*read_pair(cache_entries[name]), "pivotCacheDefinition",
                                 "refreshOnLoad"):
                    outcome.notes.append(f"{name}: refreshes on opening")
                else:
                    outcome.fail(f"{name} changed beyond refreshing on opening")
            elif name == calc_entry and formulas:
                outcome.notes.append(f"{name} changed")
            elif name == package.entry(package.shared_strings_part):
                if appended_only(*read_pair(package.shared_strings_part)):
                    outcome.notes.append(f"{name}: strings appended")
                else:
                    outcome.fail(f"{name} changed beyond appended strings")
            elif name == package.entry(package.styles_part):
                if wrote_dates and appended_only(*read_pair(package.styles_part)):
                    outcome.notes.append(f"{name}: styles appended")
                else:
                    outcome.fail(f"{name} changed" + ("" if wrote_dates else
                                                      " though no date was written")
                                 + (" beyond appended styles" if wrote_dates else ""))
            elif name == package.entry(package.workbook_rels_part) and calc_removed:
                old_rels, new_rels = read_pair(package.workbook_rels_part)
                if relationship_set(old_rels, "/calcChain") != relationship_set(new_rels):
                    outcome.fail(f"{name} changed beyond dropping the calcChain relationship")
            elif name == package.entry("[Content_Types].xml") and calc_removed:
                old_types, new_types = read_pair("[Content_Types].xml")
                chain = normal_part_name(package.calc_chain_part)
                if content_type_set(old_types, chain) != content_type_set(new_types, chain):
                    outcome.fail(f"{name} changed beyond dropping the calcChain override")
            else:
                outcome.fail(f"zip entry {name} is not byte-identical (compressed bytes or CRC)")


# ----------------------------------------------------------------------------------------------
# Values
#
# Readers and the engine are compared on normalised values:
#   None, ("text", str), ("number", float), ("bool", bool),
#   ("moment", seconds since 1899-12-30 as Excel counts days, resolution in seconds),
#   ("time", seconds into the day), ("duration", seconds).
# Numbers under a date format turn into moments with the reader's own serial rule, so a value
# that moved into a differently formatted cell still compares.


def excel_serial_to_seconds(serial, date1904):
    """Seconds since 1899-12-30 of a serial, as Excel (and openpyxl) count days."""
    if date1904:
        return (serial + DAYS_1900_TO_1904) * SECONDS_PER_DAY
    if 0 < serial < 60:
        serial += 1
    return serial * SECONDS_PER_DAY


def moment_to_serial_seconds(seconds, date1904):
    """Inverse of excel_serial_to_seconds, in seconds."""
    if date1904:
        return seconds - DAYS_1900_TO_1904 * SECONDS_PER_DAY
    if SECONDS_PER_DAY <= seconds < 61 * SECONDS_PER_DAY:
        return seconds - SECONDS_PER_DAY
    return seconds


def seconds_since_epoch(moment):
    if isinstance(moment, datetime.datetime):
        return (moment - EPOCH).total_seconds()
    return (datetime.datetime.combine(moment, datetime.time()) - EPOCH).total_seconds()


ENGINE_DATE_TIME = re.compile(r"(\d{4})-(\d\d)-(\d\d)(?: (\d\d):(\d\d):(\d\d)(?:\.(\d{6}))?)?")


def engine_value(cell):
    """Normalised value of one [kind, text form] cell printed by xlsx_rewrite."""
    kind, text = cell
    if kind == "empty":
        return None
    if kind == "text":
        return ("text", text)
    if kind == "number":
        return ("number", float(text))
    if kind == "boolean":
        return ("bool", text == "TRUE")
    match = ENGINE_DATE_TIME.fullmatch(text)
    if kind not in ("date", "date_time") or match is None:
        raise ValueError(f"unexpected engine cell {cell!r}")
    year, month, day, hour, minute, second, micro = (int(g) if g else 0 for g in match.groups())
    moment = datetime.datetime(year, month, day, hour, minute, second, micro)
    return ("moment", seconds_since_epoch(moment), 1.0)


def same_moment(a, a_resolution, b, b_resolution):
    if max(a_resolution, b_resolution) >= SECONDS_PER_DAY:
        return math.floor(a / SECONDS_PER_DAY) == math.floor(b / SECONDS_PER_DAY)
    return abs(a - b) < 1.0


def same_value(expected, actual, date1904, digits=None):
    """True when two normalised values are the same value as far as the coarser one shows it.
    digits: significant digits the reader shows of a number (None = all)."""
    if expected is None or actual is None:
        return expected is None and actual is None
    # LibreOffice shows a boolean under a number or date format as 1 or 0 in that format.
    for value, other in ((expected, actual), (actual, expected)):
        if value[0] == "bool" and other[0] in ("number", "moment", "time", "duration"):
            return same_value(("number", 1.0 if value[1] else 0.0), other, date1904, digits)
    if expected[0] == "number" and actual[0] == "number":
        if digits is None:
            return expected[1] == actual[1]
        return float(f"{expected[1]:.{digits}g}") == float(f"{actual[1]:.{digits}g}")
    for value, other in ((expected, actual), (actual, expected)):
        if value[0] == "number" and other[0] in ("moment", "time", "duration"):
            serial = value[1]
            if other[0] == "moment":
                converted = ("moment", excel_serial_to_seconds(serial, date1904), 1.0)
            elif other[0] == "time":
                converted = ("time", (serial % 1.0) * SECONDS_PER_DAY)
            else:
                converted = ("duration", serial * SECONDS_PER_DAY)
            return same_value(converted, other, date1904, digits)
    kinds = (expected[0], actual[0])
    if kinds == ("moment", "moment"):
        return same_moment(expected[1], expected[2], actual[1], actual[2])
    if kinds in (("moment", "time"), ("time", "moment"), ("time", "time")):
        difference = abs(expected[1] - actual[1]) % SECONDS_PER_DAY
        return min(difference, SECONDS_PER_DAY - difference) < 1.0
    if "duration" in kinds and set(kinds) <= {"moment", "duration"}:
        a, b = (moment_to_serial_seconds(v[1], date1904) if v[0] == "moment" else v[1]
                for v in (expected, actual))
        return abs(a - b) < 1.0
    return expected == actual


def describe(value):
    if value is None:
        return "empty"
    if value[0] == "moment":
        moment = EPOCH + datetime.timedelta(seconds=value[1])
        return f"date-time {moment.isoformat(sep=' ')}"
    return f"{value[0]} {value[1]!r}"


def cell_name(row, column):
    letters = ""
    while column > 0:
        column, remainder = divmod(column - 1, 26)
        letters = chr(ord("A") + remainder) + letters
    return f"{letters}{row}"


# ----------------------------------------------------------------------------------------------
# The comparisons every reader makes


MAX_REPORTED = 8


def compare_sheets(outcome, reader, before, after, normalise, equal, before_values=None,
                   unknown_sources=frozenset()):
    """before/after: {(row, column): raw reader value} of the original and the rewritten sheet,
    compared as they are outside the rewritten rectangle. before_values: the original's values
    that the kept rows carry (default before), e.g. formula results where before holds formulas.
    normalise turns a raw reader value into a normalised value; equal(expected, actual) compares
    normalised values. unknown_sources: original cells whose value this reader cannot tell
    (formulas it recalculates on load): they are not compared where they stay, and where they
    moved only the engine's account of them is."""
    if before_values is None:
        before_values = before
    problems = []
    box = outcome.used_box()
    for (row, column) in sorted(before):
        if box is None or not (box[0] <= row <= box[1] and box[2] <= column <= box[3]):
            problems.append(f"{cell_name(row, column)} holds {before[(row, column)]!r} outside "
                            "the used range the engine reported")
            break
    # Outside the rectangle nothing may change, as the reader shows it.
    for key in sorted(set(before) | set(after)):
        if outcome.in_rectangle(*key) or key in unknown_sources:
            continue
        if before.get(key) != after.get(key):
            problems.append(f"{cell_name(*key)} outside the rewritten rows changed from "
                            f"{before.get(key)!r} to {after.get(key)!r}")
    # Inside it: the kept rows, moved up, and nothing below them.
    box = outcome.rectangle()
    if box is not None:
        top, _, left, right = box
        expected, unknown = {}, set()
        for index, position in enumerate(outcome.meta["kept"]):
            for column in range(left, right + 1):
                source = (top + position, column)
                if source in unknown_sources:
                    unknown.add((top + index, column))
                elif source in before_values:
                    expected[(top + index, column)] = before_values[source]
        inside = {key for key in set(after) | set(expected)
                  if outcome.in_rectangle(*key) and key not in unknown}
        for key in sorted(inside):
            want, got = normalise(expected.get(key)), normalise(after.get(key))
            if not equal(want, got):
                problems.append(f"{cell_name(*key)} should hold {describe(want)} (moved from "
                                f"the original), {reader} shows {describe(got)}")
        # The engine's own account of the kept rows, as this reader shows them.
        for index, row in enumerate(outcome.kept_rows):
            for offset, cell in enumerate(row):
                key = (top + index, left + offset)
                want, got = engine_value(cell), normalise(after.get(key))
                if not equal(want, got):
                    problems.append(f"{cell_name(*key)}: the engine read {describe(want)}, "
                                    f"{reader} shows {describe(got)} after the rewrite")
    for problem in problems[:MAX_REPORTED]:
        outcome.fail(problem)
    if len(problems) > MAX_REPORTED:
        outcome.fail(f"... and {len(problems) - MAX_REPORTED} more differences")


# ----------------------------------------------------------------------------------------------
# Running a check


def parse_arguments(description):
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--rewrite", required=True, help="the xlsx_rewrite program")
    parser.add_argument("--generate", required=True, help="the generate_workbook program")
    parser.add_argument("--fixtures", required=True, help="the shared fixtures folder")
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    parser.add_argument("--all", action="store_true", help="list every difference")
    parser.add_argument("only", nargs="*", help="check only cases whose name contains a word")
    return parser.parse_args()


def run_check(description, check_all):
    """check_all(outcomes) adds each reader's findings to the outcomes."""
    global MAX_REPORTED
    arguments = parse_arguments(description)
    if arguments.all:
        MAX_REPORTED = sys.maxsize
    work_dir = tempfile.mkdtemp(prefix="reader-check-")
    try:
        cases = collect_cases(arguments.fixtures, arguments.generate, work_dir, arguments.only)
        outcomes = [rewrite(case, arguments.rewrite, work_dir) for case in cases]
        for outcome in outcomes:
            if not outcome.failures and not outcome.refused:
                check_package(outcome)
        check_all([outcome for outcome in outcomes
                   if not outcome.failures and not outcome.refused], work_dir)
        return report(outcomes)
    finally:
        if arguments.keep:
            print(f"work folder kept: {work_dir}")
        else:
            shutil.rmtree(work_dir, ignore_errors=True)


def report(outcomes):
    failed = 0
    for outcome in outcomes:
        label = f"{os.path.basename(outcome.case.source)} [{outcome.case.sheet}]"
        if outcome.failures:
            failed += 1
            print(f"FAIL {label}")
            for failure in outcome.failures:
                print(f"     {failure}")
        else:
            print(f"ok   {label}" + (f"  ({'; '.join(outcome.notes)})" if outcome.notes else ""))
    print(f"{len(outcomes) - failed} passed, {failed} failed")
    sys.stdout.flush()
    return 1 if failed else 0
