#pragma once

#include <string>
#include <string_view>

namespace dedupe {

// Text from outside the program (a workbook's cells, a path typed or given) as it may be
// printed on a terminal: control characters (C0 but the tab, DEL, C1) are shown as \xHH and
// the bidirectional embeddings, overrides and isolates as \uHHHH, so that no text can move the
// cursor, retitle the window, recolour the console or reorder what follows it. Other text,
// ill-formed bytes included, comes back unchanged.
std::string visible_text(std::string_view text);

// Whether visible_text would change text.
bool needs_escaping(std::string_view text);

}  // namespace dedupe
