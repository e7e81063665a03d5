// Output redirected to a file, where the program's UTF-8 goes out as it is. (A console gets it
// as wide characters, which a test run under Wine has no console to show.)
#include "platform/console_output.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <ostream>

#include "support/file_bytes.hpp"
#include "support/temporary_folder.hpp"

namespace dedupe {
namespace {

namespace fs = std::filesystem;

// A flush that cuts a character holds its start back, and the buffer (a few KiB) fills with
// characters of every length split at its end: every byte still arrives once, in order.
TEST(ConsoleOutput, RedirectedOutputGetsEveryByteAcrossFlushesAndFullBuffers) {
    const test::TemporaryFolder folder("console-output");
    const fs::path path = folder.path() / "output.txt";
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const HANDLE saved = GetStdHandle(STD_ERROR_HANDLE);
    SetStdHandle(STD_ERROR_HANDLE, file);
    std::unique_ptr<std::streambuf> buffer = console_output_buffer(STD_ERROR_HANDLE);
    SetStdHandle(STD_ERROR_HANDLE, saved);

    std::string expected = "caf\u00e9\n";
    std::ostream out(buffer.get());
    out << "caf\xC3" << std::flush << "\xA9\n" << std::flush;
    for (int line = 0; line < 3000; ++line) {
        out << "\u00e9\u20ac\U0001F600";
        expected += "\u00e9\u20ac\U0001F600";
    }
    out << "end\n";
    expected += "end\n";
    buffer.reset();
    CloseHandle(file);
    EXPECT_EQ(read_file_bytes(path), expected);
}

}  // namespace
}  // namespace dedupe
