#pragma once

#include <memory>
#include <string>

#include "sheet/xlsx/sheet/sheet_rewriter.hpp"

// Runs a sheet rewrite on a second thread, a few chunks ahead of its consumer, so that making
// the new XML and deflating it use two cores: on a big sheet each takes about half the save.
namespace dedupe::xlsx {

struct BackgroundRewrite;
struct BackgroundRewriteDelete {
    // Stops the thread and waits for it; the rewrite is then free to use again.
    void operator()(BackgroundRewrite* background) const noexcept;
};
using BackgroundRewriteHandle = std::unique_ptr<BackgroundRewrite, BackgroundRewriteDelete>;

// rewrite must outlive the handle and is not to be touched while the handle lives.
BackgroundRewriteHandle start_background_rewrite(SheetRewrite& rewrite);

// Appends the next piece of the rewritten part to out; false once all of it was handed out.
// A failure of the rewrite is rethrown here, as thrown.
bool next_rewritten_piece(BackgroundRewrite& background, std::string& out);

}  // namespace dedupe::xlsx
