// A stand-in for the spreadsheet application's process in the console-closing tests: it owns
// a window, tells its handle on standard output and waits to be ended.
#include <windows.h>

#include <cstdio>

int main() {
    const HWND window = CreateWindowExW(0, L"STATIC", L"window owner", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                        nullptr, nullptr, nullptr);
    if (window == nullptr) {
        return 1;
    }
    std::printf("%lu\n", static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(window)));
    std::fflush(stdout);
    Sleep(INFINITE);
    return 0;
}
