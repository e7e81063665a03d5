#include "platform/session_end.hpp"

#include <utility>

namespace dedupe {

namespace {

constexpr const wchar_t* WINDOW_CLASS = L"dedupe-transactions session end";

LRESULT CALLBACK session_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    const auto* on_end =
        reinterpret_cast<const std::function<void()>*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (on_end != nullptr) {
        if (const std::optional<LRESULT> answer =
                answer_session_message(message, wparam, *on_end)) {
            return *answer;
        }
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

std::optional<LRESULT> answer_session_message(UINT message, WPARAM wparam,
                                              const std::function<void()>& on_end) {
    switch (message) {
        case WM_QUERYENDSESSION:
            return TRUE;
        case WM_ENDSESSION:
            if (wparam != FALSE) {
                on_end();
            }
            return 0;
        default:
            return std::nullopt;
    }
}

SessionEndListener::SessionEndListener(std::function<void()> on_end) : on_end_(std::move(on_end)) {
    std::atomic<bool> ready{false};
    thread_ = std::thread([this, &ready] { listen(ready); });
    // The thread's message queue exists once it is ready, so that the quit message reaches it.
    while (!ready.load()) {
        std::this_thread::yield();
    }
}

SessionEndListener::~SessionEndListener() {
    if (const DWORD thread = thread_id_.load(); thread != 0) {
        PostThreadMessageW(thread, WM_QUIT, 0, 0);
    }
    thread_.join();
}

void SessionEndListener::listen(std::atomic<bool>& ready) {
    const HINSTANCE module = GetModuleHandleW(nullptr);
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = session_window_procedure;
    window_class.hInstance = module;
    window_class.lpszClassName = WINDOW_CLASS;
    RegisterClassW(&window_class);
    // Top-level, never shown: a message-only window hears no broadcasts.
    const HWND window =
        CreateWindowExW(0, WINDOW_CLASS, L"", 0, 0, 0, 0, 0, nullptr, nullptr, module, nullptr);
    if (window == nullptr) {
        ready.store(true);
        return;
    }
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&on_end_));
    MSG message{};
    // Makes the thread's message queue.
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
    thread_id_.store(GetCurrentThreadId());
    ready.store(true);
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    DestroyWindow(window);
}

}  // namespace dedupe
