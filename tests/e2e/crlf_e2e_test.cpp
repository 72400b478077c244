// The program built with CR LF line ends and the closing Ctrl-Z, run for real.
#include <gtest/gtest.h>
#include <string>

#include "fixtures.hpp"
#include "session.hpp"

namespace lumvark::e2e {
namespace {

std::string with_crlf(const std::string& text) {
    std::string out;
    for (char c : text)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

TEST(CrLfProgram, CrAndLfInSeparateWritesOfAPipeMakeOneLineEnd) {
    Session session(options(Input::pipe, Output::file, {}, LUMVARK_CRLF_BINARY));
    ASSERT_TRUE(session.feed("first\r"));
    ASSERT_TRUE(session.wait_for_input_read()); // the CR has come alone: its LF is awaited
    ASSERT_TRUE(session.feed("\nsecond\r\nlone\rCR\r\n"));
    session.close_input();
    ASSERT_TRUE(session.wait_for_key_read());
    session.type("x");
    EXPECT_TRUE(exited_with(session.wait(), 0));
    EXPECT_EQ(session.output(),
              with_crlf(crlf_banner + "first\nsecond\nlone\rCR\n") + complete + erase_complete);
}

TEST(CrLfProgram, ACtrlZEndingARegularFileEndsTheInput) {
    TempFile file("one\r\ntwo\x1a"
                  "three\r\nlast\x1a");
    Session session(options(Input::file, Output::pipe, file.path(), LUMVARK_CRLF_BINARY));
    ASSERT_TRUE(session.wait_for_key_read());
    session.type("x");
    EXPECT_TRUE(exited_with(session.wait(), 0));
    EXPECT_EQ(session.output(), with_crlf(crlf_banner + "one\ntwo\x1a"
                                                        "three\nlast") +
                                    complete + erase_complete);
}

TEST(CrLfProgram, ACtrlZEndingAReadButNotTheFileIsACharacterAndReadingGoesOn) {
    // The first read of 5120 bytes ends on the Ctrl-Z; asking the file's size there must
    // leave its position where it was, or the rest would be skipped.
    std::string head(5119, 'h');
    for (std::size_t at = 70; at < head.size(); at += 72)
        head[at] = '\n';
    const std::string rest = lines(1, 500);
    TempFile file(head + "\x1a" + rest);
    Session session(options(Input::file, Output::file, file.path(), LUMVARK_CRLF_BINARY));
    ASSERT_TRUE(session.wait_for_key_read());
    session.type("c");
    EXPECT_TRUE(exited_with(session.wait(), 0));
    const std::string output = session.output();
    const std::string tail = with_crlf("\x1a" + rest);
    ASSERT_GE(output.size(), tail.size());
    EXPECT_EQ(output.substr(output.size() - tail.size()), tail);
}

TEST(CrLfProgram, FileOutputHoldsCrLfForEveryLf) {
    TempFile file(with_crlf(lines(1, 30)));
    Session session(options(Input::file, Output::file, file.path(), LUMVARK_CRLF_BINARY));
    ASSERT_TRUE(session.wait_for_key_read());
    session.type(" ");
    ASSERT_TRUE(session.wait_for_key_read());
    session.type(" ");
    EXPECT_TRUE(exited_with(session.wait(), 0));
    EXPECT_EQ(session.output(), with_crlf(crlf_banner + lines(1, 23) + more + erase_more +
                                          lines(24, 30) + complete + erase_complete));
}

TEST(CrLfProgram, WritesTheCodePagesSquareAndCutsLinesAt80Bytes) {
    // Fifty two-byte UTF-8 letters are 100 bytes here: a chunk of 80, one of 20 and the LF.
    std::string line;
    for (int i = 0; i < 50; ++i)
        line += "\xD1\x8F";
    std::string text;
    for (int i = 0; i < 12; ++i)
        text += line + "\n";
    TempFile file(with_crlf(text));
    Session session(options(Input::file, Output::file, file.path(), LUMVARK_CRLF_BINARY));
    ASSERT_TRUE(session.wait_for_key_read());
    session.type("q");
    EXPECT_TRUE(exited_with(session.wait(), 0));
    // 23 chunks: 11 lines of two, and the first 80 bytes of the twelfth.
    EXPECT_EQ(session.output(),
              with_crlf(crlf_banner + text.substr(0, 11 * 101) + line.substr(0, 80)) + more +
                  erase_more);
}

TEST(CrLfProgram, TheDefaultProgramLeavesCrLfAndCtrlZAlone) {
    TempFile file("one\r\nlast\x1a");
    Session session(options(Input::file, Output::pipe, file.path()));
    ASSERT_TRUE(session.wait_for_key_read());
    session.type("x");
    EXPECT_TRUE(exited_with(session.wait(), 0));
    EXPECT_EQ(session.output(), banner + "one\r\nlast\x1a" + complete + erase_complete);
}

} // namespace
} // namespace lumvark::e2e
