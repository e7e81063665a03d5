#include "platform/console_output.hpp"

#include <windows.h>

#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/wide_text.hpp"

namespace dedupe {

namespace {

constexpr std::size_t BUFFER_SIZE = 4096;

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

// The length of the longest prefix of text that ends on a character boundary, so that a
// character split across two flushes is converted whole.
std::size_t whole_characters(const char* text, std::size_t size) {
    std::size_t start = size;
    for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(text[size - back]);
        if ((byte & 0xC0) != 0x80) {
            start = size - back;
            break;
        }
    }
    if (start == size) {
        return size;
    }
    const auto lead = static_cast<unsigned char>(text[start]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return size - start < length ? start : size;
}

class ConsoleBuffer : public std::streambuf {
  public:
    explicit ConsoleBuffer(HANDLE handle) : handle_(handle), console_(is_console(handle)) {
        setp(buffer_.data(), buffer_.data() + buffer_.size());
    }
    ~ConsoleBuffer() override { write_out(true); }
    ConsoleBuffer(const ConsoleBuffer&) = delete;
    ConsoleBuffer& operator=(const ConsoleBuffer&) = delete;

  protected:
    int_type overflow(int_type character) override {
        if (!write_out(false)) {
            return traits_type::eof();
        }
        if (!traits_type::eq_int_type(character, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(character);
            pbump(1);
        }
        return traits_type::not_eof(character);
    }

    int sync() override { return write_out(false) ? 0 : -1; }

  private:
    // Writes what is buffered, keeping back an incomplete last character unless everything
    // must go; false when the handle rejects the write.
    bool write_out(bool everything) {
        const auto size = static_cast<std::size_t>(pptr() - pbase());
        const std::size_t ready = everything ? size : whole_characters(pbase(), size);
        const bool written = write_bytes(pbase(), ready);
        std::memmove(buffer_.data(), pbase() + ready, size - ready);
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        pbump(static_cast<int>(size - ready));
        return written;
    }

    bool write_bytes(const char* text, std::size_t size) {
        if (size == 0) {
            return true;
        }
        if (!console_) {
            DWORD count = 0;
            return WriteFile(handle_, text, static_cast<DWORD>(size), &count, nullptr) != 0 &&
                   count == size;
        }
        const std::size_t length =
            write_wide(std::string_view(text, size), wide_.data(), wide_.size());
        if (length == 0) {
            return false;
        }
        DWORD count = 0;
        return WriteConsoleW(handle_, wide_.data(), static_cast<DWORD>(length), &count, nullptr) !=
               0;
    }

    HANDLE handle_;
    bool console_;
    std::array<char, BUFFER_SIZE> buffer_{};
    // No text takes more UTF-16 units than UTF-8 bytes, so this always has room.
    std::array<wchar_t, BUFFER_SIZE> wide_{};
};

}  // namespace

std::unique_ptr<std::streambuf> console_output_buffer(unsigned long standard_handle) {
    return std::make_unique<ConsoleBuffer>(GetStdHandle(static_cast<DWORD>(standard_handle)));
}

}  // namespace dedupe
