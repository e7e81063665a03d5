// The built program in a console window of its own, as a double-click or a file dropped on it
// starts it, and in one that it shares with a command shell: only the first pauses at an
// early ending, so that its message can be read before the window closes.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/temporary_folder.hpp"

namespace dedupe {
namespace {

namespace fs = std::filesystem;

fs::path program() {
    std::wstring path(MAX_PATH, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), MAX_PATH));
    return fs::path(path).parent_path().parent_path() / "dedupe-transactions.exe";
}

HANDLE inheritable(const fs::path& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Runs command_line in a new console window, its standard input and output the given files
// unless the command line redirects them itself; the transcript it wrote.
std::string run_in_new_console(std::wstring command_line, const fs::path& input,
                               const fs::path& output, bool redirect) {
    const HANDLE in = inheritable(input, GENERIC_READ, OPEN_EXISTING);
    const HANDLE out = inheritable(output, GENERIC_WRITE, CREATE_ALWAYS);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (redirect) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in;
        startup.hStdOutput = out;
        startup.hStdError = out;
    }
    PROCESS_INFORMATION started{};
    const bool ran = CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, redirect,
                                    CREATE_NEW_CONSOLE, nullptr, nullptr, &startup, &started);
    CloseHandle(in);
    CloseHandle(out);
    if (!ran) {
        ADD_FAILURE() << "cannot start " << fs::path(command_line).string();
        return {};
    }
    EXPECT_EQ(WaitForSingleObject(started.hProcess, 120'000), WAIT_OBJECT_0);
    CloseHandle(started.hProcess);
    CloseHandle(started.hThread);
    std::ifstream transcript(output, std::ios::binary);
    return {std::istreambuf_iterator<char>(transcript), std::istreambuf_iterator<char>()};
}

struct Declined {
    test::TemporaryFolder folder{"own-console"};
    fs::path workbook = folder.path() / "Budget.xlsx";
    fs::path input = folder.path() / "answers.txt";
    fs::path output = folder.path() / "transcript.txt";

    Declined() {
        fs::copy_file(
            fs::path(DEDUPE_FIXTURES_DIR) / "transactions" / "budget-300-excel-style.xlsx",
            workbook);
        std::ofstream(input, std::ios::binary) << "n\n\n";
    }
};

TEST(OwnConsole, AnEarlyEndingPausesInAWindowOfItsOwn) {
    Declined run;
    const std::wstring command =
        L"\"" + program().wstring() + L"\" \"" + run.workbook.wstring() + L"\"";
    const std::string transcript = run_in_new_console(command, run.input, run.output, true);
    EXPECT_TRUE(transcript.ends_with("No changes saved.\nPress enter to close the window..."))
        << transcript;
}

TEST(OwnConsole, TwoFilesDroppedAtOnceAreRefusedAndTheWindowWaits) {
    Declined run;
    const std::wstring command = L"\"" + program().wstring() + L"\" \"" + run.workbook.wstring() +
                                 L"\" \"" + run.workbook.wstring() + L"\"";
    const std::string transcript = run_in_new_console(command, run.input, run.output, true);
    EXPECT_NE(transcript.find("only one workbook path can be given"), std::string::npos)
        << transcript;
    EXPECT_TRUE(transcript.ends_with("Press enter to close the window...")) << transcript;
}

TEST(OwnConsole, AnEarlyEndingInASharedConsoleEndsAtOnce) {
    // A command shell in the new window starts the program, which shares the window with it.
    Declined run;
    const std::wstring command = L"cmd.exe /c " + program().wstring() + L" " +
                                 run.workbook.wstring() + L" < " + run.input.wstring() + L" > " +
                                 run.output.wstring();
    const std::string transcript = run_in_new_console(command, run.input, run.output, false);
    EXPECT_TRUE(transcript.ends_with("No changes saved.\n")) << transcript;
}

}  // namespace
}  // namespace dedupe
