#pragma once

namespace dedupe {

// Whether the console window belongs to this program alone: Windows made it for this run
// (the program was double-clicked, or a file was dropped on it) and closes it when the
// program ends. False in a console that a shell or another program shares, and off Windows.
bool console_window_is_own();

}  // namespace dedupe
