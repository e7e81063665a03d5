#pragma once

#include <string>

#include <windows.h>

namespace dedupe::test {

// A process that stands for Excel's: window_owner.exe, beside the test program, which owns a
// window and waits to be ended.
class WindowOwner {
  public:
    WindowOwner() {
        std::wstring path(MAX_PATH, L'\0');
        path.resize(GetModuleFileNameW(nullptr, path.data(), MAX_PATH));
        path = path.substr(0, path.find_last_of(L'\\') + 1) + L"window_owner.exe";
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE read_end = nullptr;
        HANDLE write_end = nullptr;
        CreatePipe(&read_end, &write_end, &inherited, 0);
        SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = write_end;
        PROCESS_INFORMATION started{};
        if (CreateProcessW(path.c_str(), nullptr, nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                           &startup, &started)) {
            process_ = started.hProcess;
            CloseHandle(started.hThread);
        }
        CloseHandle(write_end);
        std::string line;
        char character = 0;
        DWORD count = 0;
        while (ReadFile(read_end, &character, 1, &count, nullptr) && count == 1 &&
               character != '\n') {
            line += character;
        }
        CloseHandle(read_end);
        window_ = line.empty() ? 0 : std::stol(line);
    }
    WindowOwner(const WindowOwner&) = delete;
    WindowOwner& operator=(const WindowOwner&) = delete;
    ~WindowOwner() {
        if (process_ != nullptr) {
            TerminateProcess(process_, 0);
            CloseHandle(process_);
        }
    }

    long window() const { return window_; }
    HANDLE process() const { return process_; }
    bool running() const { return WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

  private:
    HANDLE process_ = nullptr;
    long window_ = 0;
};

}  // namespace dedupe::test
