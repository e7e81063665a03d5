#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

// The user logging off and Windows shutting down reach a console program as console events
// only while it loads no window library; the automation engine loads it (user32), and then
// they come only as messages to the program's top-level windows. A hidden one, on a thread
// of its own (the run's thread waits in console reads, which handle no messages), hears them.
namespace dedupe {

// What the window answers to message: the session may end (WM_QUERYENDSESSION); when it does
// end (WM_ENDSESSION with wparam TRUE), on_end runs first, as Windows may end the program once
// the answer is given. nullopt for every other message.
std::optional<LRESULT> answer_session_message(UINT message, WPARAM wparam,
                                              const std::function<void()>& on_end);

// The hidden window, for as long as the object lives. Where no window can be made (Wine
// without a display) there is none, and nothing is heard.
class SessionEndListener {
  public:
    explicit SessionEndListener(std::function<void()> on_end);
    SessionEndListener(const SessionEndListener&) = delete;
    SessionEndListener& operator=(const SessionEndListener&) = delete;
    ~SessionEndListener();

  private:
    void listen(std::atomic<bool>& ready);

    std::function<void()> on_end_;
    std::atomic<DWORD> thread_id_{0};
    std::thread thread_;
};

}  // namespace dedupe
