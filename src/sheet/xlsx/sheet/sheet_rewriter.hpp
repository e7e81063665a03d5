#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sheet/xlsx/sheet/date_styles.hpp"
#include "sheet/xlsx/sheet/pending_edits.hpp"
#include "sheet/xlsx/sheet/row_cuts.hpp"
#include "sheet/xlsx/sheet/sheet_source.hpp"

// The second streaming pass: the original worksheet XML goes through the sheet tokenizer once
// more and comes out with the edited cells regenerated. Bytes outside the edited cells are copied
// as they are (found by the tokenizer's byte positions); rows and cells lacking an r attribute get
// one, since inserted cells would otherwise shift them.
namespace dedupe::xlsx {

struct RewriteInput {
    // Its shared strings are not needed: cells that stay are copied as they are.
    SheetSource sheet;
    const PendingEdits* edits = nullptr;
    // When false, dates keep the cell's own format (no cellXfs table to add to).
    bool can_add_date_styles = false;
    std::uint32_t first_new_xf = 0;
    // Pieces a quarter of the reading's: each is held twice (as read and as rewritten) and
    // deflated on its own, and a few are under way at once.
    SplitReading split{.piece_bytes = std::size_t{256} << 10};
};

struct RewriteResult {
    std::vector<DateStyleRequest> date_styles;
    // Pieces of the part rewritten on other threads and taken as they came.
    std::size_t pieces_in_parallel = 0;
};

struct SheetRewrite;
struct SheetRewriteDelete {
    void operator()(SheetRewrite* rewrite) const noexcept;
};
using SheetRewriteHandle = std::unique_ptr<SheetRewrite, SheetRewriteDelete>;

SheetRewriteHandle start_sheet_rewrite(const RewriteInput& input);
// Appends the next piece of the new sheet XML to out; false once the sheet is complete.
bool continue_sheet_rewrite(SheetRewrite& rewrite, std::string& out);
const RewriteResult& sheet_rewrite_result(const SheetRewrite& rewrite);

}  // namespace dedupe::xlsx
