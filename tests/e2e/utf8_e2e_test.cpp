// UTF-8 text through the native program: chunks of 80 columns, so that every stop falls at
// the start of a screen row, and the banner's square as a UTF-8 character.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "fixtures.hpp"
#include "session.hpp"

namespace lumvark::e2e {
namespace {

const std::string ya = "\xD1\x8F";            // U+044F
const std::string cjk = "\xE5\xAE\x89";       // U+5B89, two columns
const std::string emoji = "\xF0\x9F\x98\x80"; // U+1F600, two columns
const std::string acute = "\xCC\x81";         // U+0301, combining

// Input lines, each with the chunks it makes.
struct Line {
    std::string text;
    std::vector<std::string> chunks;
};

Line ordinary(const std::string& text) {
    return {text + "\n", {text + "\n"}};
}

std::vector<Line> mixed_lines() {
    const std::vector<Line> kinds = {
        {repeat(ya, 100) + "\n", {repeat(ya, 80), repeat(ya, 20) + "\n"}},
        {repeat(cjk, 40) + "\n", {repeat(cjk, 40) + "\n"}}, // 80 columns: one row with its LF
        // 59 characters in 105 bytes: one chunk, one row.
        ordinary("\xD0\xA1\xD1\x8A\xD0\xB5\xD1\x88\xD1\x8C \xD0\xB6\xD0\xB5 \xD0\xB5\xD1\x89"
                 "\xD1\x91 \xD1\x8D\xD1\x82\xD0\xB8\xD1\x85 \xD0\xBC\xD1\x8F\xD0\xB3\xD0\xBA"
                 "\xD0\xB8\xD1\x85 \xD1\x84\xD1\x80\xD0\xB0\xD0\xBD\xD1\x86\xD1\x83\xD0\xB7"
                 "\xD1\x81\xD0\xBA\xD0\xB8\xD1\x85 \xD0\xB1\xD1\x83\xD0\xBB\xD0\xBE\xD0\xBA, "
                 "\xD0\xB4\xD0\xB0 \xD0\xB2\xD1\x8B\xD0\xBF\xD0\xB5\xD0\xB9 \xD1\x87\xD0\xB0"
                 "\xD1\x8E"),
        ordinary(repeat(cjk, 39)),                                // 78 columns
        ordinary("emoji " + repeat(emoji, 30) + " end"),          // 70 columns
        ordinary("cafe" + acute + " " + repeat("e" + acute, 70)), // 76 columns
    };
    std::vector<Line> text;
    for (int i = 0; i < 24; ++i)
        text.push_back(kinds[static_cast<std::size_t>(i) % kinds.size()]);
    return text;
}

TEST(Utf8Program, AUtf8FilePagesTwentyThreeChunksAStopEachFromTheStartOfARow) {
    std::string input;
    std::vector<std::string> chunks;
    for (const Line& line : mixed_lines()) {
        input += line.text;
        chunks.insert(chunks.end(), line.chunks.begin(), line.chunks.end());
    }
    ASSERT_EQ(chunks.size(), 28u);
    std::string first_page, rest;
    for (std::size_t i = 0; i < chunks.size(); ++i)
        (i < 23 ? first_page : rest) += chunks[i];
    ASSERT_EQ(first_page.back(), '\n') << "the first stop falls at the start of a row";

    TempFile file(input);
    Session session(options(Input::file, Output::terminal, file.path()));
    ASSERT_TRUE(session.wait_for_key_read());
    EXPECT_EQ(session.terminal(), on_terminal(banner + first_page + more));
    session.type(" ");
    ASSERT_TRUE(session.wait_for_key_read());
    session.type("x");
    EXPECT_TRUE(exited_with(session.wait(), 0));
    EXPECT_EQ(session.terminal(), on_terminal(banner + first_page + more + erase_more + rest +
                                              complete + erase_complete));
}

TEST(Utf8Program, TheBannersSquareIsU25A0AndAWideCharacterAtColumn80StartsTheNextChunk) {
    Session session(options(Input::pipe, Output::file));
    const std::string head = repeat("x", 79);
    ASSERT_TRUE(session.feed(lines(1, 22) + head + cjk.substr(0, 1)));
    ASSERT_TRUE(session.feed(cjk.substr(1) + "\n")); // the character may come in two reads
    session.close_input();
    ASSERT_TRUE(session.wait_for_key_read());
    session.type(" ");
    ASSERT_TRUE(session.wait_for_key_read());
    session.type("x");
    EXPECT_TRUE(exited_with(session.wait(), 0));
    const std::string output = session.output();
    EXPECT_EQ(output, banner + lines(1, 22) + head + more + erase_more + cjk + "\n" + complete +
                          erase_complete);
}

} // namespace
} // namespace lumvark::e2e
