/*
 * Checks that ReadAhead passes on a producer's bytes complete and in order, raises the producer's
 * exception only after the bytes made before it, and can be destroyed half-read. The producer
 * holds a reference to the test's text, so each test declares the text before the ReadAhead and it
 * outlives it.
 */
#include "zip/read_ahead.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace dedupe {
namespace {

// Counting up makes a lost, repeated or swapped block show in a comparison. Size 5 builds "0,1,2,"
// and cuts it to "0,1,2".
std::string numbered_bytes(std::size_t size) {
    std::string text;
    for (std::size_t i = 0; text.size() < size; ++i) {
        text += std::to_string(i) + ',';
    }
    text.resize(size);
    return text;
}

// Hands out text a few bytes at a time, then fails if asked to.
ReadAhead::Producer producer_of(const std::string& text, bool fail_at_end = false) {
    return [&text, fail_at_end, offset = std::size_t{0}](char* buffer, std::size_t size) mutable {
        // At the end offset equals text.size(), where copy returns 0 rather than throwing, so
        // further calls keep reporting the end.
        const std::size_t count = text.copy(buffer, std::min(size, std::size_t{1000}), offset);
        if (count == 0 && fail_at_end) {
            throw std::runtime_error("The workbook is damaged.");
        }
        offset += count;
        return count;
    };
}

std::string read_all(ReadAhead& ahead, std::size_t read_bytes) {
    std::string out;
    std::string buffer(read_bytes, '\0');
    while (const std::size_t count = ahead.read(buffer.data(), buffer.size())) {
        out.append(buffer.data(), count);
    }
    return out;
}

TEST(ReadAhead, HandsOnEveryByteInOrder) {
    // The last piece is a single byte, and reads of 777 straddle the producer's pieces of 1000.
    const std::string text = numbered_bytes(3'000'001);
    ReadAhead ahead(producer_of(text));
    EXPECT_TRUE(read_all(ahead, 777) == text);
    // Reading again after the end must give 0 bytes, not block or throw.
    EXPECT_EQ(read_all(ahead, 777), "");
}

TEST(ReadAhead, AFailureComesAfterTheBytesMadeBeforeIt) {
    const std::string text = numbered_bytes(600'000);
    ReadAhead ahead(producer_of(text, true));
    std::string out;
    std::string buffer(4096, '\0');
    try {
        while (const std::size_t count = ahead.read(buffer.data(), buffer.size())) {
            out.append(buffer.data(), count);
        }
        FAIL() << "the failure was not passed on";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "The workbook is damaged.");
    }
    EXPECT_TRUE(out == text) << out.size() << " of " << text.size() << " bytes came";
}

TEST(ReadAhead, StopsAProducerThatIsNotReadToTheEnd) {
    const std::string text = numbered_bytes(50'000'000);
    {
        ReadAhead ahead(producer_of(text));
        std::string buffer(100, '\0');
        EXPECT_EQ(ahead.read(buffer.data(), buffer.size()), 100U);
    }  // returns instead of waiting for a reader that never comes
}

}  // namespace
}  // namespace dedupe
