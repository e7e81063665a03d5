#pragma once

#include <functional>

#include "sheet/excel/busy_notice.hpp"
#include "sheet/excel/windows_com.hpp"

namespace dedupe::excel {

// COM on the calling thread for as long as the object lives: a single-threaded apartment, as
// an out-of-process server like Excel expects, with a message filter that retries calls the
// server rejects while it is busy (until interrupted tells that the user interrupted the run,
// told to the user through notice once the wait lasts),
// and calls that the console's interrupt handler can cancel (CoCancelCall) when the server
// keeps one waiting, behind a dialog nobody sees, say. A thread whose COM was already set up
// keeps its set-up.
class ComApartment {
  public:
    ComApartment(const std::function<bool()>& interrupted, BusyNotice& notice);
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment();

  private:
    bool initialized_ = false;
    bool cancellable_ = false;
    IMessageFilter* filter_ = nullptr;
    IMessageFilter* previous_filter_ = nullptr;
};

}  // namespace dedupe::excel
