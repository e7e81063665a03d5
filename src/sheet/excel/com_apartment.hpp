#pragma once

#ifdef _WIN32

#include "sheet/excel/windows_com.hpp"

namespace dedupe::excel {

// COM on the calling thread for as long as the object lives: a single-threaded apartment, as
// an out-of-process server like Excel expects, with a message filter that retries calls the
// server rejects while it is busy. A thread whose COM was already set up keeps its set-up.
class ComApartment {
  public:
    ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment();

  private:
    bool initialized_ = false;
    IMessageFilter* filter_ = nullptr;
    IMessageFilter* previous_filter_ = nullptr;
};

}  // namespace dedupe::excel

#endif
