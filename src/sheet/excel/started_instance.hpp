#pragma once

#include "sheet/excel/windows_com.hpp"

namespace dedupe::excel {

// The process of the application instance that this run started, found from its main window
// (Application.Hwnd), so that it can be ended if it does not quit: when Quit fails, or when the
// console goes away before the run could clean up. Only that process: a window of the
// program's own process, or none, finds nothing.
class StartedInstance {
  public:
    StartedInstance() = default;
    explicit StartedInstance(HWND window);
    StartedInstance(const StartedInstance&) = delete;
    StartedInstance& operator=(const StartedInstance&) = delete;
    StartedInstance(StartedInstance&& other) noexcept;
    StartedInstance& operator=(StartedInstance&& other) noexcept;
    // Ends the process unless Quit returned.
    ~StartedInstance();

    // Quit returned: the instance ends by itself once its last reference is released.
    void quit_returned() { quit_returned_ = true; }

  private:
    void release() noexcept;

    HANDLE process_ = nullptr;
    bool quit_returned_ = false;
};

}  // namespace dedupe::excel
