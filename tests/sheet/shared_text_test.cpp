#include "sheet/shared_text.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace dedupe {
namespace {

// Enough texts to fill several blocks, one of them longer than a block takes.
std::vector<std::string> many_texts() {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < 200'000; ++i) {
        texts.push_back("text " + std::to_string(i) + std::string(i % 37, 'x'));
    }
    texts.emplace_back(std::size_t{100} << 10, 'L');
    texts.emplace_back();
    return texts;
}

TEST(SharedTextBlocks, TextsKeepTheirCharactersAndIndexWhenTheMakerIsGone) {
    const std::vector<std::string> texts = many_texts();
    std::vector<SharedText> made;
    {
        SharedTextBlocks blocks;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            made.push_back(blocks.make(texts[i], static_cast<std::uint32_t>(i)));
        }
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        ASSERT_EQ(made[i].str(), texts[i]);
        ASSERT_EQ(made[i].table_index(), i);
    }
}

// A long first text, around the length from which a text is made apart, fits its block.
TEST(SharedTextBlocks, LongTextsFitWhereTheyAreMade) {
    for (const std::size_t size :
         {std::size_t{16} << 10, (std::size_t{16} << 10) + 1, (std::size_t{64} << 10) - 1,
          std::size_t{64} << 10, std::size_t{1} << 20}) {
        SharedTextBlocks blocks;
        const SharedText first = blocks.make(std::string(size, 'a'), 0);
        const SharedText second = blocks.make("b", 1);
        EXPECT_EQ(first.str(), std::string(size, 'a'));
        EXPECT_EQ(second.str(), "b");
    }
}

// A block goes only with its last text: texts released in any order, on several threads, while
// copies of a few are still held (the sanitizers see any early free or any leak).
TEST(SharedTextBlocks, TextsReleasedOnAnyThreadInAnyOrder) {
    const std::vector<std::string> texts = many_texts();
    std::vector<SharedText> made;
    std::optional<SharedTextBlocks> blocks(std::in_place);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        made.push_back(blocks->make(texts[i], SharedText::NO_TABLE_INDEX));
    }
    const std::vector<SharedText> kept = {made.front(), made[made.size() / 2], made.back()};
    std::thread odd([&] {
        for (std::size_t i = 1; i < made.size(); i += 2) {
            SharedText copy = made[i];
            made[i] = SharedText();
        }
    });
    for (std::size_t i = made.size(); i-- > 0;) {
        if (i % 2 == 0) {
            made[i] = SharedText();
        }
    }
    odd.join();
    blocks.reset();
    EXPECT_EQ(kept[0].str(), texts.front());
    EXPECT_EQ(kept[1].str(), texts[texts.size() / 2]);
    EXPECT_EQ(kept[2].str(), texts.back());
}

}  // namespace
}  // namespace dedupe
