#include "sheet/xlsx/save/moved_notes.hpp"

#include <algorithm>
#include <charconv>

#include "sheet/xlsx/limits.hpp"
#include "sheet/xlsx/package/package_parts.hpp"
#include "sheet/xlsx/package/part_text.hpp"
#include "sheet/xlsx/save/part_edits.hpp"
#include "xml/raw_tag.hpp"
#include "xml/xml_parser.hpp"

namespace dedupe::xlsx {

namespace {

// --- refs in XML parts ---

struct AnchoredRefs {
    XmlRun* run = nullptr;
    std::string_view element;
    const RowMove* move = nullptr;
    std::vector<CellPosition>* cells = nullptr;  // when only listing
    std::vector<Splice> moved;                   // a start tag's range and its new ref
    std::vector<Splice> splices;                 // elements left out
    int dropping = 0;                            // depth of an element left out
    std::size_t drop_begin = 0;
};

void anchored_start(AnchoredRefs& reader, const char* name, const char** attributes) {
    if (reader.dropping != 0 || split_name(name).local != reader.element) {
        return;
    }
    const char* ref = find_attribute(attributes, "ref");
    CellPosition first;
    CellPosition last;
    if (ref == nullptr || !parse_range_reference(ref, first, last)) {
        return;
    }
    if (reader.cells != nullptr) {
        reader.cells->push_back(first);
        return;
    }
    const MovedBox moved = move_of(*reader.move, first, last);
    const std::size_t begin = event_begin(*reader.run);
    if (moved.fate == CellFate::goes) {
        reader.dropping = reader.run->depth;
        reader.drop_begin = begin;
    } else if (moved.fate == CellFate::moves) {
        std::string box = cell_reference(moved.first.row, moved.first.column);
        if (moved.first.column != moved.last.column) {
            box += ':' + cell_reference(moved.last.row, moved.last.column);
        }
        reader.moved.push_back({{begin, event_end(*reader.run)}, std::move(box)});
    }
}

void anchored_end(AnchoredRefs& reader, const char*) {
    if (reader.dropping == reader.run->depth) {
        reader.splices.push_back({{reader.drop_begin, event_end(*reader.run)}, {}});
        reader.dropping = 0;
    }
}

// --- note shapes in a legacy drawing ---

constexpr std::string_view VML_NAMESPACE = "urn:schemas-microsoft-com:vml";
constexpr std::string_view EXCEL_NAMESPACE = "urn:schemas-microsoft-com:office:excel";

// One shape of the drawing as it is read: where it and the contents of its client data's
// Row, Column and Anchor elements stand.
struct NoteShape {
    std::size_t begin = 0;
    bool is_note = false;
    ByteRange row;
    ByteRange column;
    ByteRange anchor;
};

struct NoteShapes {
    XmlRun* run = nullptr;
    std::string_view vml;
    const RowMove* move = nullptr;
    std::vector<CellPosition>* cells = nullptr;  // when only listing
    std::vector<Splice> splices;
    int shape_depth = 0;  // of the shape being read
    NoteShape shape;
    ByteRange* content = nullptr;  // of the Row, Column or Anchor element being read
};

void shape_start(NoteShapes& reader, const char* name, const char** attributes) {
    const XmlName element = split_name(name);
    if (reader.shape_depth == 0) {
        if (element.uri == VML_NAMESPACE && element.local == "shape") {
            reader.shape_depth = reader.run->depth;
            reader.shape = NoteShape();
            reader.shape.begin = event_begin(*reader.run);
        }
        return;
    }
    if (element.uri != EXCEL_NAMESPACE) {
        return;
    }
    if (element.local == "ClientData") {
        const char* type = find_attribute(attributes, "ObjectType");
        reader.shape.is_note = type != nullptr && std::string_view(type) == "Note";
    } else if (element.local == "Row" || element.local == "Column" || element.local == "Anchor") {
        reader.content = element.local == "Row"      ? &reader.shape.row
                         : element.local == "Column" ? &reader.shape.column
                                                     : &reader.shape.anchor;
        reader.content->begin = event_end(*reader.run);
    }
}

std::optional<std::uint32_t> number_in(std::string_view vml, const ByteRange& range) {
    if (range.end <= range.begin) {
        return std::nullopt;
    }
    std::string_view digits = vml.substr(range.begin, range.end - range.begin);
    while (!digits.empty() && is_xml_space(digits.front())) {
        digits.remove_prefix(1);
    }
    while (!digits.empty() && is_xml_space(digits.back())) {
        digits.remove_suffix(1);
    }
    std::uint32_t value = 0;
    const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (parsed.ec != std::errc{} || parsed.ptr != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

// The anchor "left column, offset, top row, offset, right column, offset, bottom row, offset"
// (rows counted from 0) with its rows moved by shift.
std::string shifted_anchor(std::string_view anchor, std::int64_t shift) {
    std::string out;
    std::size_t field = 0;
    for (std::size_t at = 0; at <= anchor.size(); ++field) {
        std::size_t comma = anchor.find(',', at);
        if (comma == std::string_view::npos) {
            comma = anchor.size();
        }
        const std::string_view part = anchor.substr(at, comma - at);
        std::string_view trimmed = part;
        while (!trimmed.empty() && is_xml_space(trimmed.front())) {
            trimmed.remove_prefix(1);
        }
        std::int64_t number = 0;
        const auto parsed =
            std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), number);
        if ((field == 2 || field == 6) && parsed.ec == std::errc{}) {
            out.append(part.substr(0, part.size() - trimmed.size()));
            out += std::to_string(std::max<std::int64_t>(0, number + shift));
            out.append(trimmed.substr(static_cast<std::size_t>(parsed.ptr - trimmed.data())));
        } else {
            out.append(part);
        }
        if (comma < anchor.size()) {
            out += ',';
        }
        at = comma + 1;
    }
    return out;
}

// The splices for a note's shape, read whole, that ends at end.
void move_note_shape(NoteShapes& reader, std::size_t end) {
    const NoteShape& shape = reader.shape;
    const auto row = number_in(reader.vml, shape.row);
    const auto column = number_in(reader.vml, shape.column);
    if (!shape.is_note || !row || !column || *row >= MAX_ROWS || *column >= MAX_COLUMNS) {
        return;
    }
    if (reader.cells != nullptr) {
        reader.cells->push_back({*row + 1, *column + 1});
        return;
    }
    const MovedCell moved = move_of(*reader.move, {*row + 1, *column + 1});
    if (moved.fate == CellFate::goes) {
        reader.splices.push_back({{shape.begin, end}, {}});
    } else if (moved.fate == CellFate::moves) {
        const std::int64_t shift = std::int64_t{moved.row} - (std::int64_t{*row} + 1);
        if (shape.anchor.end > shape.anchor.begin) {
            reader.splices.push_back(
                {shape.anchor,
                 shifted_anchor(
                     reader.vml.substr(shape.anchor.begin, shape.anchor.end - shape.anchor.begin),
                     shift)});
        }
        reader.splices.push_back({shape.row, std::to_string(moved.row - 1)});
    }
}

void shape_end(NoteShapes& reader, const char*) {
    if (reader.content != nullptr) {
        reader.content->end = event_begin(*reader.run);
        reader.content = nullptr;
    }
    if (reader.shape_depth == reader.run->depth) {
        move_note_shape(reader, event_end(*reader.run));
        reader.shape_depth = 0;
    }
}

}  // namespace

NoteParts note_parts_of_sheet(const Package& package, const std::string& sheet_part) {
    NoteParts parts;
    const std::string rels_part = relationships_part_for(sheet_part);
    if (!find_part(package, rels_part)) {
        return parts;
    }
    const Relationships relationships =
        parse_relationships(read_part_xml(package, rels_part), rels_part);
    for (const Relationship& relationship : relationships.items) {
        if (relationship.external) {
            continue;
        }
        const std::string part = resolve_target(part_folder(sheet_part), relationship.target);
        if (!find_part(package, part)) {
            continue;
        }
        const std::string_view kind = relationship_kind(relationship.type);
        if (kind == "comments") {
            parts.comments = part;
        } else if (kind == "vmlDrawing") {
            parts.drawing = part;
        } else if (kind == "threadedComment") {
            parts.threaded.push_back(part);
        }
    }
    return parts;
}

std::vector<CellPosition> note_cells(const Package& package, const NoteParts& parts) {
    std::vector<CellPosition> cells;
    const auto list = [&](const std::string& part, NoteKind kind) {
        const std::vector<CellPosition> more =
            anchored_cells(read_part_xml(package, part), part, kind);
        cells.insert(cells.end(), more.begin(), more.end());
    };
    if (!parts.comments.empty()) {
        list(parts.comments, NoteKind::notes);
    }
    for (const std::string& part : parts.threaded) {
        list(part, NoteKind::threaded_comments);
    }
    return cells;
}

std::vector<CellPosition> anchored_cells(std::string_view xml, std::string_view part_name,
                                         NoteKind kind) {
    std::vector<CellPosition> cells;
    if (kind == NoteKind::shapes) {
        NoteShapes reader;
        reader.vml = xml;
        reader.cells = &cells;
        parse_xml_part<NoteShapes, shape_start, shape_end>(reader, xml, part_name);
        return cells;
    }
    AnchoredRefs reader;
    reader.element = kind == NoteKind::notes ? "comment" : "threadedComment";
    reader.cells = &cells;
    parse_xml_part<AnchoredRefs, anchored_start, anchored_end>(reader, xml, part_name);
    return cells;
}

std::vector<CellPosition> cells_after(const std::vector<CellPosition>& cells, const RowMove& move) {
    std::vector<CellPosition> after;
    for (const CellPosition& cell : cells) {
        const MovedCell moved = move_of(move, cell);
        if (moved.fate == CellFate::moves) {
            after.push_back({moved.row, cell.column});
        } else if (moved.fate == CellFate::stays) {
            after.push_back(cell);
        }
    }
    return after;
}

std::string move_anchored_refs(std::string_view xml, std::string_view part_name,
                               std::string_view element, const RowMove& move, bool& changed) {
    AnchoredRefs reader;
    reader.element = element;
    reader.move = &move;
    parse_xml_part<AnchoredRefs, anchored_start, anchored_end>(reader, xml, part_name);
    for (const Splice& moved : reader.moved) {
        const AttributeEdit edit{"ref", moved.text};
        Splice& splice = reader.splices.emplace_back(Splice{moved.range, {}});
        append_edited_tag(splice.text,
                          xml.substr(moved.range.begin, moved.range.end - moved.range.begin),
                          std::span(&edit, 1));
    }
    changed = !reader.splices.empty();
    return changed ? with_splices(xml, std::move(reader.splices)) : std::string(xml);
}

std::string move_note_shapes(std::string_view vml, std::string_view part_name, const RowMove& move,
                             bool& changed) {
    NoteShapes reader;
    reader.vml = vml;
    reader.move = &move;
    parse_xml_part<NoteShapes, shape_start, shape_end>(reader, vml, part_name);
    changed = !reader.splices.empty();
    return changed ? with_splices(vml, std::move(reader.splices)) : std::string(vml);
}

}  // namespace dedupe::xlsx
