/*
 * Checks the translation between CR LF and LF in both directions, along with the Ctrl-Z that
 * closes a regular file. Input tests script the reads, pull chunks through ConsoleStreams and
 * compare them with listed chunks or with a simple reference. Output tests either write through
 * the console or call text_mode_write directly, where the size of each write and the returned
 * count can be seen. What matters throughout is the seams: a CR at the end of one read, or a CR LF
 * pair at the end of one piece.
 */
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "console/console_streams.hpp"
#include "console/text_mode.hpp"
#include "scripted_platform.hpp"
#include "stream_chunks.hpp"

namespace lumvark {
namespace {

using testing::chunks_of;
using testing::data;
using testing::fail;
using testing::ReadStep;
using testing::ScriptedPlatform;

struct InputCase {
    const char* name;
    // Each step answers one read, so where the steps divide the text is part of the case.
    std::vector<ReadStep> reads;
    std::vector<std::string> chunks;
    HandleKind kind = HandleKind::pipe;
    bool fails = false; // the input ends in a failure, reported at the end
};

// Returns the chunks for the caller to compare, but checks two things itself: that reading on
// after the end gives the end again, and that a failure is reported exactly when the case expects
// one.
std::vector<std::string> read_through(const InputCase& c, LineEnds line_ends) {
    ScriptedPlatform platform;
    platform.input_kind = c.kind;
    std::int64_t size = 0;
    for (const ReadStep& step : c.reads)
        size += static_cast<std::int64_t>(step.bytes.size());
    // Only a regular file is given a size, the sum of all scripted bytes, including those after a
    // failing step.
    if (c.kind == HandleKind::regular_file) platform.file_size = size;
    platform.reads.assign(c.reads.begin(), c.reads.end());
    ConsoleStreams console(platform, {line_ends, Characters::single_byte});
    // A buffer of 81 leaves room for 80 characters and the closing NUL, so a longer line comes
    // back in several chunks.
    std::vector<std::string> chunks = chunks_of(console, 81);
    char line[81];
    EXPECT_EQ(console.read_text_line(line, 81), end_of_input) << "the end stays the end";
    EXPECT_EQ(console.input_failure().failed, c.fails) << c.name;
    return chunks;
}

TEST(TextModeInput, CrLfBecomesLfHoweverTheReadsFall) {
    const std::string a79(79, 'a'), a80(80, 'a');
    const auto file = HandleKind::regular_file;
    // A CR at the end of a read can't be judged until the next byte is known: LF swallows it,
    // while anything else, the end or a failure lets it through. Length is counted after
    // translation, so 79 characters and CR LF fit one chunk of 80, but 80 characters fill it and
    // leave "\n" as a chunk of its own. Ctrl-Z is dropped only as the very last byte of a regular
    // file; inside a file or from a pipe it is plain data.
    const std::vector<InputCase> cases = {
        {"two lines in one read", {data("abc\r\ndef\r\n")}, {"abc\n", "def\n"}},
        {"CR ends a read, LF starts the next", {data("abc\r"), data("\ndef")}, {"abc\n", "def"}},
        {"CR alone, then LF", {data("x\n"), data("\r"), data("\n")}, {"x\n", "\n"}},
        {"CR alone, then a letter", {data("\r"), data("y\n")}, {"\ry\n"}},
        {"CR alone, then 255", {data("\r"), data("\xff\n")}, {"\r\xff\n"}},
        {"CR alone, then the end", {data("ab\n"), data("\r")}, {"ab\n", "\r"}},
        {"CR alone, then a failure",
         {data("\r"), fail(IoError::failed)},
         {"\r"},
         HandleKind::pipe,
         true},
        {"held CR, then a failure",
         {data("ab\r"), fail(IoError::failed), data("\nlost")},
         {"ab\r"},
         HandleKind::pipe,
         true},
        {"lone CR inside a line", {data("ab\rcd\r\n")}, {"ab\rcd\n"}},
        {"CR CR LF", {data("a\r\r\n")}, {"a\r\n"}},
        {"input ends in CR", {data("ab\r")}, {"ab\r"}},
        {"79 characters and CR LF", {data(a79 + "\r\n")}, {a79 + "\n"}},
        {"80 characters and CR LF", {data(a80 + "\r\n")}, {a80, "\n"}},
        {"Ctrl-Z closes a file", {data("one\r\nlast\x1a")}, {"one\n", "last"}, file},
        {"Ctrl-Z alone in the last read", {data("one\r\n"), data("\x1a")}, {"one\n"}, file},
        {"Ctrl-Z inside a file",
         {data("a\x1a"), data("b\r\n")},
         {"a\x1a"
          "b\n"},
         file},
        {"Ctrl-Z from a pipe", {data("a\r\n\x1a")}, {"a\n", "\x1a"}},
        {"CR before the closing Ctrl-Z", {data("ab\r\x1a")}, {"ab\r"}, file},
        {"CR before the closing Ctrl-Z, apart", {data("ab\r"), data("\x1a")}, {"ab\r"}, file},
        {"CR alone before the closing Ctrl-Z",
         {data("ab\n"), data("\r"), data("\x1a")},
         {"ab\n", "\r"},
         file},
    };
    for (const InputCase& c : cases)
        EXPECT_EQ(read_through(c, LineEnds::crlf), c.chunks) << c.name;
}

// A terminal as input ends once for each end typed: the end is asked for once, even when it
// comes after a CR, held back or alone.
TEST(TextModeInput, TheEndIsReadOnce) {
    for (const std::string last : {"ab\n", "\r", "ab\r"}) {
        ScriptedPlatform platform;
        platform.reads = {data(last)};
        ConsoleStreams console(platform, crlf_code_page_text);
        chunks_of(console);
        // One read brings the text and one the end. A third would mean that an end met while
        // looking past a CR was forgotten, and on a terminal the user would have to type it again.
        EXPECT_EQ(platform.read_sizes.size(), 2u) << ::testing::PrintToString(last);
    }
}

TEST(TextModeInput, WhereLinesEndInLfNothingIsTranslated) {
    // Has both things that CR LF mode would change, a CR LF split over two reads and a regular
    // file's closing Ctrl-Z, and expects each byte back.
    InputCase c{"", {data("a\r"), data("\nb\x1a")}, {"a\r\n", "b\x1a"}, HandleKind::regular_file};
    EXPECT_EQ(read_through(c, LineEnds::lf), c.chunks);
}

// Random input split at random places reads back as the input with every CR LF turned into
// LF and a regular file's closing Ctrl-Z taken off.
TEST(TextModeInput, RandomInputsAndSplitsMatchTheReference) {
    std::mt19937 random(20261214);
    // Few ordinary letters, so CR LF pairs, runs of CR and a final Ctrl-Z come up often. It is an
    // array of seven characters without a closing NUL, so `sizeof` is the number of choices.
    const char alphabet[] = {'a', 'b', '\r', '\n', '\x1a', '\xff', '\0'};
    for (int round = 0; round < 3000; ++round) {
        std::string input(random() % 300, ' ');
        for (char& c : input)
            c = alphabet[random() % sizeof alphabet];
        const bool regular = random() % 2 == 0;

        std::string expected = input;
        // Only one Ctrl-Z goes: input ending in two of them keeps the first.
        if (regular && !expected.empty() && expected.back() == '\x1a') expected.pop_back();
        std::string reference;
        for (std::size_t i = 0; i < expected.size(); ++i)
            if (!(expected[i] == '\r' && i + 1 < expected.size() && expected[i + 1] == '\n'))
                reference += expected[i];

        InputCase c{"random", {}, {}, regular ? HandleKind::regular_file : HandleKind::pipe};
        for (std::size_t at = 0; at < input.size();) {
            // Pieces of 1 to 12 bytes put many read ends between a CR and its LF; `substr`
            // shortens the last piece to what is left.
            std::size_t piece = 1 + random() % 12;
            c.reads.push_back(data(input.substr(at, piece)));
            at += piece;
        }
        std::string joined;
        for (const std::string& chunk : read_through(c, LineEnds::crlf)) {
            ASSERT_LE(chunk.size(), 80u);
            joined += chunk;
        }
        // The joined text is compared, not the chunks, since the reference doesn't model where
        // lines are cut; the check above bounds their length.
        ASSERT_EQ(joined, reference) << "round " << round;
    }
}

TEST(TextModeOutput, LfGoesOutAsCrLf) {
    ScriptedPlatform platform;
    platform.output_kind = HandleKind::character_device;
    ConsoleStreams console(platform, crlf_code_page_text);
    console.write_text("abc\n");
    // Each LF gains a CR whatever stands before it, so a CR already there is doubled. A CR without
    // LF, as in the prompt below, goes out as it is.
    console.write_text("held\r\n");
    console.write_text("-more-\r");
    // Checked without a flush, so on a terminal the text must already be out when write_text
    // returns.
    EXPECT_EQ(platform.written, "abc\r\nheld\r\r\n-more-\r");
}

TEST(TextModeOutput, PiecesOfAtMost1024NeverSplitCrFromLf) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::size_t> pieces;
    };
    // Sizes are in bytes after translation. 2000 LFs become 4000 bytes: three pieces of 1024 and
    // one of 928. After 1023 letters a pair would reach 1025, so it moves whole to the next piece,
    // giving 1023 and 2; after 1022 it just fits.
    const std::vector<Case> cases = {
        {"2000 LFs", std::string(2000, '\n'), {1024, 1024, 1024, 928}},
        {"LF after 1023 characters", std::string(1023, 'a') + "\n", {1023, 2}},
        {"LF after 1022 characters", std::string(1022, 'a') + "\n", {1024}},
        {"2048 characters", std::string(2048, 'a'), {1024, 1024}},
    };
    for (const Case& c : cases) {
        ScriptedPlatform platform;
        TextMode mode{HandleKind::pipe, LineEnds::crlf};
        IoResult result = text_mode_write(platform, mode, 1, c.text.data(), c.text.size());
        EXPECT_EQ(result.count, c.text.size())
            << c.name << ": the caller's characters, not the CRs added";
        EXPECT_EQ(platform.write_sizes, c.pieces) << c.name;
        std::string expected;
        for (char ch : c.text)
            expected += ch == '\n' ? "\r\n" : std::string(1, ch);
        EXPECT_EQ(platform.written, expected) << c.name;
    }
}

TEST(TextModeOutput, PartialWritesAndFailuresCountTheCallersCharacters) {
    ScriptedPlatform platform;
    // The platform now takes part of a piece at a time, so the rest must be sent again from where
    // it stopped. All 4000 bytes arrive, yet the count is the caller's 2000.
    platform.write_limit = 100;
    TextMode mode{HandleKind::pipe, LineEnds::crlf};
    const std::string text(2000, '\n');
    EXPECT_EQ(text_mode_write(platform, mode, 1, text.data(), text.size()).count, 2000u);
    std::string pairs;
    for (int i = 0; i < 2000; ++i)
        pairs += "\r\n";
    EXPECT_EQ(platform.written, pairs);

    ScriptedPlatform failing;
    // The first piece of 1024 bytes goes out and the second fails. The count covers only what was
    // written, in the caller's characters: 1024 / 2 = 512.
    failing.write_errors = {IoError::none, IoError::failed};
    IoResult result = text_mode_write(failing, mode, 1, text.data(), text.size());
    EXPECT_EQ(result.error, IoError::failed);
    EXPECT_EQ(result.count, 512u) << "one piece of 512 CR LF pairs went out";
}

} // namespace
} // namespace lumvark
