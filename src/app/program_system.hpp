#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.hpp"
#include "sheet/spreadsheet.hpp"

// What the program's entry point does its own way on each system; defined once for each
// (program_system_posix.cpp, program_system_windows.cpp).
namespace dedupe {

// Whether this build has the Excel automation engine, and with it the --excel option: the
// Windows one only.
bool excel_engine_built() noexcept;

// The program's arguments as UTF-8, its own name left out. On Windows main's own are in the
// ANSI code page, which cannot hold every file name, so they are taken from the wide command
// line instead.
std::vector<std::string> utf8_arguments(int argc, char** argv);

// Starts the engine the run works through: the built-in one, or with --excel (Windows only) the
// installed Excel, whose notices go to the console.
std::function<std::unique_ptr<SpreadsheetApplication>()> engine_starter(FileSystem& files,
                                                                        bool excel);

// Runs program with the console showing the program's UTF-8 text whatever its code page
// (Windows), and returns its exit status.
int run_in_utf8_console(const std::function<int()>& program);

class SessionEndListener;

// Interrupts the run when the session ends (log-off, shut-down), for as long as it lives: on
// Windows that reaches a program that loads a window library only as a window message
// (session_end.hpp). Nothing on POSIX, which tells a terminal program no such thing.
class SessionEndWatch {
  public:
    SessionEndWatch();
    SessionEndWatch(const SessionEndWatch&) = delete;
    SessionEndWatch& operator=(const SessionEndWatch&) = delete;
    ~SessionEndWatch();

  private:
    std::unique_ptr<SessionEndListener> listener_;
};

}  // namespace dedupe
