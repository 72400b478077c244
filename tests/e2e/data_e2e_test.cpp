// Every byte of the input reaches the output, a failed read or write is reported at the end,
// and a quit on a file ends at once, leaving the file where reading all of it would.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

#include "chunk_reference.hpp"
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

// Into a file or a pipe the output goes out in blocks: each write the longest run of whole
// texts (banner lines, chunks, prompts, erasures) that fits 5120 bytes. UTF-8 text of several
// scripts, the stops answered at once.
TEST(Data, OutputGoesOutInBlocksOfWholeTexts) {
    const std::vector<std::string> kinds = {
        "plain ascii words of a line\n",
        "\xD0\xA1\xD1\x8A\xD0\xB5\xD1\x88\xD1\x8C \xD0\xB6\xD0\xB5 \xD0\xB5\xD1\x89\xD1\x91\n",
        "\xE5\xAE\x89\xE5\xAE\x89\xE5\xAE\x89 \xE4\xB8\x80\xE4\xB8\x80\n",
        "cafe\xCC\x81 e\xCC\x81"
        "e\xCC\x81\n",
        std::string(100, 'l') + "\n"};
    std::string text;
    for (int i = 0; text.size() < 40000; ++i)
        for (int times = 0; times <= i % 7; ++times)
            text += kinds[static_cast<std::size_t>(i) % kinds.size()];
    TempFile file(text);
    Options o = options(Input::file, Output::packets, file.path());
    o.controlling_terminal = false;
    Session session(o);
    EXPECT_TRUE(exited_with(session.wait(), 0));

    std::vector<std::string> texts = {title,
                                      " \xE2\x96\xA0 ",
                                      "Copyright (C) the Lumvark authors",
                                      "\n",
                                      "   <lumvark.test> - <mailto:dev@lumvark.test>\n",
                                      "\n"};
    const auto chunks = testing::reference_chunks(text, line_buffer_size - 1, Characters::utf8);
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        texts.push_back(chunks[i]);
        if (i % 23 == 22) texts.insert(texts.end(), {more, erase_more});
    }
    texts.insert(texts.end(), {complete, erase_complete});
    std::vector<std::size_t> blocks;
    std::size_t held = 0;
    for (const std::string& piece : texts) {
        if (piece.size() > 5120 - held) {
            blocks.push_back(held);
            held = 0;
        }
        held += piece.size();
    }
    blocks.push_back(held);
    std::string all;
    for (const std::string& piece : texts)
        all += piece;
    EXPECT_EQ(session.output(), all);
    EXPECT_EQ(session.write_sizes(), blocks);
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
