#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "console/console_streams.hpp"
#include "pager/banner.hpp"
#include "scripted_platform.hpp"

namespace lumvark {
namespace {

const std::string notice = "Copyright (C) the Lumvark authors";
const std::string contact = "<lumvark.test> - <mailto:dev@lumvark.test>";

std::string banner_for(const std::string& title) {
    testing::ScriptedPlatform platform;
    ConsoleStreams console(platform);
    show_banner(console, title.c_str());
    console.flush();
    return platform.written;
}

TEST(Banner, TheProgramsOwnTitle) {
    ASSERT_EQ(notice.size(), 33u);
    ASSERT_EQ(contact.size(), 42u);
    std::string title = "Lumvark v1.3";
    std::string line1 = title + " \xFE " + notice;
    EXPECT_EQ(line1.size(), 48u);
    EXPECT_EQ(banner_for(title), line1 + "\n   " + contact + "\n\n");
}

TEST(Banner, ContactLineIsCentredUnderTheTitleLine) {
    struct Case {
        std::size_t title_length;
        std::size_t offset;
    };
    for (Case c : {Case{12, 3}, Case{13, 3}, Case{14, 4}, Case{6, 0}, Case{5, 0}, Case{0, 0}}) {
        std::string title(c.title_length, 'T');
        std::string expected =
            title + " \xFE " + notice + "\n" + std::string(c.offset, ' ') + contact + "\n\n";
        EXPECT_EQ(banner_for(title), expected) << "title of " << c.title_length;
    }
}

TEST(Banner, AVeryLongTitleKeepsTheContactLineInsideItsBuffer) {
    std::string title(300, 'T');
    std::string output = banner_for(title);
    std::string line2 = output.substr(title.size() + 3 + notice.size() + 1);
    EXPECT_EQ(line2, std::string(100 - 42 - 2, ' ') + contact + "\n\n");
}

} // namespace
} // namespace lumvark
