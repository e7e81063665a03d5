#pragma once

#include <chrono>
#include <functional>
#include <string_view>
#include <utility>

namespace dedupe::excel {

// How long calls may be refused before the user hears why the run stands still.
constexpr std::chrono::seconds BUSY_NOTICE_AFTER{3};
constexpr std::string_view BUSY_MESSAGE =
    "Excel is busy or is showing a dialog; waiting. Press Ctrl+C to stop.";

// Tells the user, once in each long wait, that the spreadsheet application keeps refusing
// calls: it is busy, or a dialog that nobody sees in a hidden instance holds it.
class BusyNotice {
  public:
    // say prints one line; empty says nothing.
    explicit BusyNotice(std::function<void(std::string_view)> say) : say_(std::move(say)) {}

    // Called each time a refused call is about to be tried again, with how long that call has
    // waited; a call that waited less than BUSY_NOTICE_AFTER starts a new wait.
    void waited(std::chrono::milliseconds so_far) {
        if (so_far < BUSY_NOTICE_AFTER) {
            said_ = false;
        } else if (!said_) {
            said_ = true;
            if (say_) {
                say_(BUSY_MESSAGE);
            }
        }
    }

  private:
    std::function<void(std::string_view)> say_;
    bool said_ = false;
};

}  // namespace dedupe::excel
