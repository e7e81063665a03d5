#include "platform/console_window.hpp"

namespace dedupe {

// A terminal window is never the program's own: it was open before the program and stays open
// after it.
bool console_window_is_own() {
    return false;
}

}  // namespace dedupe
