// Every byte of the input reaches the output, a failed read or write is reported at the end,
// and a quit on a file ends at once, leaving the file where reading all of it would.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

#include "fixtures.hpp"
#include "session.hpp"

namespace lumvark::e2e {
namespace {

std::string without_prompts(std::string text) {
    for (const std::string& prompt : {more + erase_more, complete + erase_complete}) {
        for (std::size_t at; (at = text.find(prompt)) != std::string::npos;)
            text.erase(at, prompt.size());
    }
    return text;
}

std::string contents_of(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(Data, NulBytesAndLinesAfterThemReachTheOutput) {
    Session session(options(Input::pipe, Output::file));
    ASSERT_TRUE(session.feed(std::string("first\0hidden\nsecond\n", 20)));
    session.close_input();
    ASSERT_TRUE(session.wait_for_key_read());
    session.type(" ");
    EXPECT_TRUE(exited_with(session.wait(), 0));
    EXPECT_EQ(session.output(),
              banner + std::string("first\0hidden\nsecond\n", 20) + complete + erase_complete);
}

TEST(Data, ABinaryFilePassesThroughByteForByte) {
    // The program itself: NULs, every byte value, long stretches without a line feed. With
    // no terminal every stop is answered at once and the prompts fall where they fall.
    const std::string binary = contents_of(LUMVARK_BINARY);
    ASSERT_GT(binary.size(), 10000u);
    Options o = options(Input::file, Output::file, LUMVARK_BINARY);
    o.controlling_terminal = false;
    Session session(o);
    EXPECT_TRUE(exited_with(session.wait(), 0));
    const std::string output = session.output();
    ASSERT_EQ(output.substr(0, banner.size()), banner);
    EXPECT_TRUE(without_prompts(output.substr(banner.size())) == binary)
        << "the output, its prompts taken out, differs from the input";
}

struct FailureCase {
    const char* name;
    Input input;
    std::string input_file;
    std::string output_file;
    int stops;
    std::string error_line;
};

TEST(Data, AFailedReadOrWriteIsReportedOnceWithStatus1) {
    const std::vector<FailureCase> cases = {
        {"a directory as input", Input::file, "/", "/dev/null", 1,
         std::string("lumvark: standard input: ") + std::strerror(EISDIR) + "\n"},
        {"a full device as output", Input::pipe, "", "/dev/full", 0,
         std::string("lumvark: standard output: ") + std::strerror(ENOSPC) + "\n"},
    };
    for (const FailureCase& c : cases) {
        Options o = options(c.input, Output::named, c.input_file);
        o.output_file = c.output_file;
        Session session(o);
        if (c.input == Input::pipe) {
            ASSERT_TRUE(session.feed(lines(1, 30)));
            session.close_input();
        }
        // A failed read ends the input as its end would; once the output has failed nothing
        // can be shown, and the paging ends at once.
        for (int stop = 0; stop < c.stops; ++stop) {
            ASSERT_TRUE(session.wait_for_key_read()) << c.name;
            session.type(" ");
        }
        EXPECT_TRUE(exited_with(session.wait(), 1)) << c.name;
        EXPECT_EQ(session.errors(), c.error_line) << c.name;
    }
}

TEST(Data, AReaderThatWentAwayIsReportedWhenSigpipeIsIgnored) {
    TempFile file(lines(1, 5000));
    Options o = options(Input::file, Output::pipe, file.path());
    o.sigpipe_ignored = true;
    Session session(o);
    ASSERT_TRUE(session.wait_for_key_read());
    session.close_output();
    session.type("c");
    EXPECT_TRUE(exited_with(session.wait(), 1)) << "paging went on to the end";
    EXPECT_EQ(session.errors(),
              std::string("lumvark: standard output: ") + std::strerror(EPIPE) + "\n");
}

TEST(Data, QuitOnAFileLeavesItsPositionAtTheEnd) {
    std::string text = lines(1, 300000); // some 3.5 MB
    TempFile file(text);
    Session session(options(Input::file, Output::terminal, file.path()));
    ASSERT_TRUE(session.wait_for_key_read());
    session.type("q");
    EXPECT_TRUE(exited_with(session.wait(), 0));
    EXPECT_EQ(session.input_position(), static_cast<long>(text.size()))
        << "a command after the pager on the same file finds nothing left";
    EXPECT_EQ(session.terminal(), on_terminal(banner + lines(1, 23) + more + erase_more));
    EXPECT_EQ(session.errors(), "");
}

} // namespace
} // namespace lumvark::e2e
