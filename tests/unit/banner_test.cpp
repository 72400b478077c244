/*
 * Checks the banner byte for byte: title, square and notice on one line, then the contact line
 * indented to sit centred under it. Each test hands its titles to banner_for, which runs
 * show_banner on a scripted platform and returns what was written. Indents are reckoned in
 * columns, so some titles have more bytes than columns.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "console/console_streams.hpp"
#include "pager/banner.hpp"
#include "scripted_platform.hpp"
#include "version.hpp"

namespace lumvark {
namespace {

const std::string notice = "Copyright (C) the Lumvark authors";
const std::string contact = "<lumvark.test> - <mailto:dev@lumvark.test>";

const std::string utf8_square = "\xE2\x96\xA0"; // U+25A0, one column
const std::string code_page_square = "\xFE";

std::string banner_for(const std::string& title, TextConventions text = lf_utf8_text) {
    testing::ScriptedPlatform platform;
    ConsoleStreams console(platform, text);
    show_banner(console, title.c_str());
    // Output to a regular file is held in the stream's buffer, so `written` is complete only after
    // this.
    console.flush();
    return platform.written;
}

// The square is one column in either encoding: the contact line stays 3 columns in.
TEST(Banner, TheProgramsOwnTitleWithTheSquareOfEachEncoding) {
    const std::string title = "Lumvark v" LUMVARK_SHORT_VERSION;
    EXPECT_EQ(banner_for(title),
              title + " " + utf8_square + " " + notice + "\n   " + contact + "\n\n");
    EXPECT_EQ(banner_for(title, {LineEnds::lf, Characters::single_byte}),
              title + " " + code_page_square + " " + notice + "\n   " + contact + "\n\n");
}

TEST(Banner, ContactLineIsCentredUnderTheTitleLineByColumns) {
    if (!LUMVARK_UTF8) GTEST_SKIP() << "a build without UTF-8 counts bytes";
    struct Case {
        std::string title;
        std::size_t offset;
    };
    const std::string wide = "\xE5\xAE\x89"; // U+5B89, two columns in three bytes
    // Beyond the title, the first line has 36 columns: two spaces, the square and the 33 of the
    // notice. The contact has 42, so 12 T's give (48 - 42) / 2 = 3, 13 give 7 / 2 rounded down to
    // 3, and 6 or fewer give no indent.
    const std::vector<Case> cases = {
        {std::string(12, 'T'), 3},
        {std::string(13, 'T'), 3},
        {std::string(14, 'T'), 4},
        {std::string(6, 'T'), 0},
        {std::string(5, 'T'), 0},
        {"", 0},
        {wide + wide + wide + wide + wide + wide + wide, 4}, // 14 columns in 21 bytes
        {"e\xCC\x81" + std::string(11, 'T'), 3},             // 12 columns: a combining acute
    };
    for (const Case& c : cases) {
        std::string expected = c.title + " " + utf8_square + " " + notice + "\n" +
                               std::string(c.offset, ' ') + contact + "\n\n";
        EXPECT_EQ(banner_for(c.title), expected) << "title " << c.title;
    }
}

TEST(Banner, AVeryLongTitleKeepsTheContactLineInsideItsBuffer) {
    std::string title(300, 'T');
    std::string output = banner_for(title);
    std::string line2 = output.substr(title.size() + 2 + utf8_square.size() + notice.size() + 1);
    // The contact is 42 characters long, so the indent stops at 56, where centring under 336
    // columns would ask for 147.
    EXPECT_EQ(line2, std::string(100 - 42 - 2, ' ') + contact + "\n\n");
}

} // namespace
} // namespace lumvark
