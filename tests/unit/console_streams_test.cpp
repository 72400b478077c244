#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "console/console_streams.hpp"
#include "scripted_platform.hpp"

namespace lumvark {
namespace {

using testing::data;
using testing::fail;
using testing::ScriptedPlatform;

// Every chunk read_text_line yields until the end of the input.
std::vector<std::string> chunks_of(ConsoleStreams& console, std::ptrdiff_t capacity = 81) {
    std::vector<std::string> chunks;
    std::vector<char> line(static_cast<std::size_t>(capacity) + 1, 'X');
    for (;;) {
        std::ptrdiff_t count = console.read_text_line(line.data(), capacity);
        if (count == end_of_input) return chunks;
        EXPECT_EQ(line[static_cast<std::size_t>(count)], '\0');
        chunks.emplace_back(line.data(), static_cast<std::size_t>(count));
    }
}

// The input delivered by reads of at most `piece` bytes each (0: all in one read).
void script_input(ScriptedPlatform& platform, const std::string& input, std::size_t piece) {
    if (piece == 0) piece = input.size();
    for (std::size_t at = 0; at < input.size(); at += piece)
        platform.reads.push_back(data(input.substr(at, piece)));
}

struct ChunkCase {
    const char* name;
    std::string input;
    std::vector<std::string> chunks;
};

TEST(ReadTextLine, CutsInputIntoChunksHoweverTheReadsAreSplit) {
    const std::string a79(79, 'a'), a80(80, 'a'), a200(200, 'a');
    const std::vector<ChunkCase> cases = {
        {"empty input", "", {}},
        {"79 characters and LF", a79 + "\n", {a79 + "\n"}},
        {"80 characters and LF", a80 + "\n", {a80, "\n"}},
        {"200 characters and LF", a200 + "\n", {a80, a80, std::string(40, 'a') + "\n"}},
        {"last line without LF", "one\ntwo", {"one\n", "two"}},
        {"empty lines", "\n\n", {"\n", "\n"}},
        {"NUL inside a line", std::string("ab\0cd\nef\n", 9), {std::string("ab\0cd\n", 6), "ef\n"}},
        {"every byte value", std::string("\xff\x1a\r\x01\n"), {std::string("\xff\x1a\r\x01\n")}},
    };
    for (const ChunkCase& c : cases) {
        for (std::size_t piece : {0, 1, 2, 7, 79, 80, 81}) {
            ScriptedPlatform platform;
            script_input(platform, c.input, piece);
            ConsoleStreams console(platform);
            EXPECT_EQ(chunks_of(console), c.chunks) << c.name << ", reads of " << piece;
        }
    }
}

TEST(ReadTextLine, RefillsAskForWholeBuffersAndSpanThem) {
    std::string input;
    for (int i = 0; input.size() < 3 * stream_buffer_size; ++i)
        input += std::to_string(i) + " some text\n";
    ScriptedPlatform platform;
    script_input(platform, input, 0);
    ConsoleStreams console(platform);
    std::string joined;
    for (const std::string& chunk : chunks_of(console))
        joined += chunk;
    EXPECT_EQ(joined, input);
    for (std::size_t size : platform.read_sizes)
        EXPECT_EQ(size, stream_buffer_size);
    EXPECT_EQ(platform.read_sizes.size(),
              (input.size() + stream_buffer_size - 1) / stream_buffer_size + 1);
}

TEST(ReadTextLine, Capacities) {
    ScriptedPlatform platform;
    platform.reads.push_back(data("abcdef\n"));
    ConsoleStreams console(platform);
    char buffer[8] = "XXXXXXX";
    EXPECT_EQ(console.read_text_line(buffer, 0), end_of_input);
    EXPECT_EQ(console.read_text_line(buffer, -5), end_of_input);
    EXPECT_TRUE(platform.read_sizes.empty()) << "no capacity, no read";
    EXPECT_EQ(console.read_text_line(buffer, 1), 0);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(console.read_text_line(buffer, 4), 3);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(chunks_of(console), std::vector<std::string>{"def\n"});
}

TEST(ReadTextLine, InterruptionsAndUnreadyPipesLoseNothing) {
    ScriptedPlatform platform;
    platform.reads = {data("ab"),
                      fail(IoError::interrupted),
                      data("c\nd"),
                      fail(IoError::would_block),
                      fail(IoError::interrupted),
                      data("e\n")};
    ConsoleStreams console(platform);
    EXPECT_EQ(chunks_of(console), (std::vector<std::string>{"abc\n", "de\n"}));
    EXPECT_EQ(platform.waits, 1);
}

TEST(ReadTextLine, AFailedReadDeliversWhatWasStoredThenEndsTheInput) {
    ScriptedPlatform platform;
    platform.reads = {data("first\nsec"), fail(IoError::failed), data("never read\n")};
    ConsoleStreams console(platform);
    EXPECT_EQ(chunks_of(console), (std::vector<std::string>{"first\n", "sec"}));
    char buffer[81];
    EXPECT_EQ(console.read_text_line(buffer, 81), end_of_input);
    EXPECT_EQ(platform.reads.size(), 1u) << "nothing is read after the failure";
}

TEST(WriteText, TerminalGetsEveryTextAtOnceAndWhole) {
    ScriptedPlatform platform;
    platform.output_kind = HandleKind::character_device;
    platform.write_limit = 3; // the system takes 3 bytes a call
    platform.write_errors = {IoError::none, IoError::interrupted, IoError::would_block};
    ConsoleStreams console(platform);
    EXPECT_TRUE(console.write_text("-more-\r"));
    EXPECT_EQ(platform.written, "-more-\r") << "visible before write_text returns";
    EXPECT_TRUE(console.write_text("100% literal\n"));
    EXPECT_EQ(platform.written, "-more-\r100% literal\n");
    EXPECT_EQ(platform.waits, 1);
}

TEST(WriteText, FileAndPipeOutputGoesOutInBlocksOnlyWhenTheBufferOverflows) {
    for (HandleKind kind : {HandleKind::regular_file, HandleKind::pipe}) {
        ScriptedPlatform platform;
        platform.output_kind = kind;
        ConsoleStreams console(platform);
        const std::string line = std::string(79, 'x') + "\n"; // 64 of these fill the buffer
        std::string expected;
        for (int i = 0; i < 64; ++i) {
            ASSERT_TRUE(console.write_text(line.c_str()));
            expected += line;
        }
        EXPECT_TRUE(platform.written.empty()) << "5120 characters still fit";
        ASSERT_TRUE(console.write_text("y"));
        EXPECT_EQ(platform.written, expected) << "the full buffer goes out before the next text";
        expected += "y";
        EXPECT_TRUE(console.write_text("-more-\r"));
        expected += "-more-\r";
        EXPECT_EQ(platform.written.size(), stream_buffer_size);
        EXPECT_TRUE(console.flush());
        EXPECT_EQ(platform.written, expected);
        EXPECT_EQ(platform.write_sizes, (std::vector<std::size_t>{5120, 8}));
    }
}

TEST(WriteText, EmptyTextsAndTextsUpToTheirFirstNul) {
    ScriptedPlatform platform;
    platform.output_kind = HandleKind::character_device;
    ConsoleStreams console(platform);
    EXPECT_TRUE(console.write_text(""));
    EXPECT_TRUE(platform.write_sizes.empty());
    const char chunk[] = "ab\0cd\n";
    EXPECT_TRUE(console.write_text(chunk));
    EXPECT_EQ(platform.written, "ab");
}

TEST(WriteText, FailuresDropTheTextReportFailureAndTheNextTextGoesOn) {
    ScriptedPlatform platform;
    platform.output_kind = HandleKind::character_device;
    platform.write_limit = 2;
    platform.write_errors = {IoError::none, IoError::failed};
    ConsoleStreams console(platform);
    EXPECT_FALSE(console.write_text("abcdef"));
    EXPECT_EQ(platform.written, "ab");
    EXPECT_TRUE(console.write_text("gh"));
    EXPECT_EQ(platform.written, "abgh");
    EXPECT_TRUE(platform.raised.empty());
}

TEST(WriteText, AWriteThatTakesNothingIsAFailure) {
    ScriptedPlatform platform;
    platform.output_kind = HandleKind::character_device;
    platform.accepted = {2, 0};
    ConsoleStreams console(platform);
    EXPECT_FALSE(console.write_text("abcdef"));
    EXPECT_EQ(platform.written, "ab");
    EXPECT_EQ(platform.write_sizes.size(), 2u) << "no endless retry";
}

TEST(WriteText, BrokenPipeRaisesTheSignalBeforeReportingFailure) {
    ScriptedPlatform platform;
    platform.output_kind = HandleKind::pipe;
    platform.write_errors = {IoError::broken_pipe};
    ConsoleStreams console(platform);
    EXPECT_TRUE(console.write_text("held in the buffer"));
    EXPECT_FALSE(console.flush());
    EXPECT_EQ(platform.raised, std::vector<int>{SIGPIPE});
    EXPECT_TRUE(console.write_text("next")) << "the buffer is emptied and goes on";
    EXPECT_TRUE(console.flush());
    EXPECT_EQ(platform.written, "next");
}

} // namespace
} // namespace lumvark
