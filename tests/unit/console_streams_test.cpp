/*
 * Drives ConsoleStreams over a ScriptedPlatform and compares both what the caller gets and which
 * system calls were made for it. Input tests script the reads, take chunks through read_text_line
 * or chunks_of, and look at read_sizes to see that nothing was read too early or too late. Output
 * tests choose the handle kind first, since a terminal is written at once while files and pipes
 * are held until the buffer overflows or flush is called. The later tests join both sides:
 * failures that must be remembered and stop further work, and input that is discarded by skipping
 * or draining.
 */
#include <cerrno>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "console/console_streams.hpp"
#include "console/failure_report.hpp"
#include "platform/key_codes.hpp"
#include "scripted_platform.hpp"
#include "stream_chunks.hpp"

namespace lumvark {
namespace {

using testing::chunks_of;
using testing::data;
using testing::fail;
using testing::script_input;
using testing::ScriptedPlatform;

struct ChunkCase {
    const char* name;
    std::string input;
    // In reading order, each with its LF if it has one; an empty list means that the first call
    // already finds the end.
    std::vector<std::string> chunks;
};

TEST(ReadTextLine, CutsInputIntoChunksHoweverTheReadsAreSplit) {
    if (!LUMVARK_UTF8) GTEST_SKIP() << "a build without UTF-8 keeps a full row from its LF";
    const std::string a79(79, 'a'), a80(80, 'a'), a200(200, 'a');
    // A row is 80 characters, and an LF right behind a full row stays with it, so that chunk has
    // 81 bytes. 200 characters and LF are cut as 80, 80 and 40 with the LF. NUL, 0x1A and CR are
    // plain content: none of them ends a chunk or the input.
    const std::vector<ChunkCase> cases = {
        {"empty input", "", {}},
        {"79 characters and LF", a79 + "\n", {a79 + "\n"}},
        {"80 characters and LF: one row", a80 + "\n", {a80 + "\n"}},
        {"81 characters and LF", a80 + "b\n", {a80, "b\n"}},
        {"200 characters and LF", a200 + "\n", {a80, a80, std::string(40, 'a') + "\n"}},
        {"last line without LF", "one\ntwo", {"one\n", "two"}},
        {"empty lines", "\n\n", {"\n", "\n"}},
        {"NUL inside a line", std::string("ab\0cd\nef\n", 9), {std::string("ab\0cd\n", 6), "ef\n"}},
        {"every byte value", std::string("\xff\x1a\r\x01\n"), {std::string("\xff\x1a\r\x01\n")}},
    };
    for (const ChunkCase& c : cases) {
        // 0 delivers everything in one read, 1 puts a read boundary between all bytes, and 79 to
        // 81 put one just before, at and just after the end of a full row, where the LF may still
        // be to come.
        for (std::size_t piece : {0, 1, 2, 7, 79, 80, 81}) {
            ScriptedPlatform platform;
            script_input(platform, c.input, {piece});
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
    // Scripted as one piece, so the size of each delivery is set by what the stream asks for, not
    // by the script.
    script_input(platform, input);
    ConsoleStreams console(platform);
    std::string joined;
    for (const std::string& chunk : chunks_of(console))
        joined += chunk;
    EXPECT_EQ(joined, input);
    for (std::size_t size : platform.read_sizes)
        EXPECT_EQ(size, stream_buffer_size);
    // The division rounds up to the reads that deliver data, and one more finds the end. An input
    // slightly over three buffers takes four reads with data and a fifth that returns nothing.
    EXPECT_EQ(platform.read_sizes.size(),
              (input.size() + stream_buffer_size - 1) / stream_buffer_size + 1);
}

TEST(ReadTextLine, Capacities) {
    ScriptedPlatform platform;
    platform.reads.push_back(data("abcdef\n"));
    ConsoleStreams console(platform);
    // Filled with X so that the NUL found at the front below must have been stored by the call.
    char buffer[8] = "XXXXXXX";
    EXPECT_EQ(console.read_text_line(buffer, 0), end_of_input);
    EXPECT_EQ(console.read_text_line(buffer, -5), end_of_input);
    EXPECT_TRUE(platform.read_sizes.empty()) << "no capacity, no read";
    // The capacity includes the NUL. Room for one byte stores just that and takes no input, as the
    // next call still starts at "a"; a capacity of 4 yields three characters.
    EXPECT_EQ(console.read_text_line(buffer, 1), 0);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(console.read_text_line(buffer, 4), 3);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(chunks_of(console), std::vector<std::string>{"def\n"});
}

TEST(ReadTextLine, AnyCapacityReadsNoMoreThanTheChunkNeeds) {
    // A small buffer is filled from the bytes there, without waiting for the next read.
    ScriptedPlatform small_platform;
    // The first read brings 8 bytes and the call needs 3, so the second piece must stay in the
    // script.
    small_platform.reads = {data("abcdefgh"), data("ijkl\n")};
    ConsoleStreams small(small_platform);
    char small_buffer[4];
    EXPECT_EQ(small.read_text_line(small_buffer, 4), 3);
    EXPECT_STREQ(small_buffer, "abc");
    EXPECT_EQ(small_platform.read_sizes.size(), 1u);
    // A buffer larger than any chunk: an escape sequence that never ends is cut as the line
    // buffer's size allows, and the input buffer is never read past.
    ScriptedPlatform large_platform;
    script_input(large_platform, "\x1b]" + std::string(15000, 'a') + "\n", {stream_buffer_size});
    ConsoleStreams large(large_platform);
    std::vector<char> large_buffer(20000);
    std::string joined;
    for (std::ptrdiff_t count; (count = large.read_text_line(large_buffer.data(), 20000)) > 0;) {
        // Although 20000 bytes are offered, a chunk and its NUL must fit a line buffer of the
        // usual size.
        EXPECT_LT(count, line_buffer_size);
        joined.append(large_buffer.data(), static_cast<std::size_t>(count));
    }
    // The cuts inside the sequence may fall anywhere, but no byte is lost or repeated.
    EXPECT_EQ(joined, "\x1b]" + std::string(15000, 'a') + "\n");
}

TEST(ReadTextLine, AFailedReadDeliversWhatWasStoredThenEndsTheInput) {
    ScriptedPlatform platform;
    // "sec" has no LF when the failure comes; it is handed over as a last line would be. The third
    // step is there to show that the stream does not try again.
    platform.reads = {data("first\nsec"), fail(IoError::failed), data("never read\n")};
    ConsoleStreams console(platform);
    EXPECT_EQ(chunks_of(console), (std::vector<std::string>{"first\n", "sec"}));
    char buffer[81];
    // Asking again after the end must give the same answer without another read.
    EXPECT_EQ(console.read_text_line(buffer, 81), end_of_input);
    EXPECT_EQ(platform.reads.size(), 1u) << "nothing is read after the failure";
}

TEST(WriteText, TerminalGetsEveryTextAtOnceAndWhole) {
    ScriptedPlatform platform;
    platform.output_kind = HandleKind::character_device;
    // "-more-\r" has 7 bytes and is accepted as 3, 3 and 1, so one write_text has to repeat the
    // write with what is left until all of it is out.
    platform.write_limit = 3; // the system takes 3 bytes a call
    ConsoleStreams console(platform);
    EXPECT_TRUE(console.write_text("-more-\r"));
    EXPECT_EQ(platform.written, "-more-\r") << "visible before write_text returns";
    EXPECT_TRUE(console.write_text("100% literal\n"));
    EXPECT_EQ(platform.written, "-more-\r100% literal\n");
}

// Writes `text` as the pager writes a chunk: from a line buffer, with the length read.
bool write_chunk(ConsoleStreams& console, const std::string& text) {
    char line[81];
    text.copy(line, sizeof line);
    return console.write_text(line, text.size());
}

TEST(WriteText, FileAndPipeOutputGoesOutInBlocksOnlyWhenTheBufferOverflows) {
    for (HandleKind kind : {HandleKind::regular_file, HandleKind::pipe}) {
        ScriptedPlatform platform;
        platform.output_kind = kind;
        ConsoleStreams console(platform);
        std::string expected;
        const std::string line = std::string(79, 'x') + "\n";
        // 63 lines of 80 bytes make 5040; the chunks of 60 and 20 below bring the buffer to 5120,
        // exactly full. A full buffer is not yet written: the next text forces it out.
        for (int i = 0; i < 63; ++i) { // 5040 characters
            ASSERT_TRUE(write_chunk(console, line));
            expected += line;
        }
        for (const std::string& chunk : {std::string(60, 'a'), std::string(20, 'b')}) {
            ASSERT_TRUE(write_chunk(console, chunk)); // the second fills the buffer exactly
            expected += chunk;
        }
        EXPECT_TRUE(platform.written.empty()) << "5120 characters still fit";
        ASSERT_TRUE(write_chunk(console, "y"));
        EXPECT_EQ(platform.written, expected) << "the full buffer goes out before the next text";
        expected += "y";
        EXPECT_TRUE(console.write_text("-more-\r"));
        expected += "-more-\r";
        EXPECT_TRUE(console.flush());
        EXPECT_EQ(platform.written, expected);
        // Two writes in all: the full buffer, then the 8 bytes of "y" and "-more-\r" that the
        // flush sends together.
        EXPECT_EQ(platform.write_sizes, (std::vector<std::size_t>{5120, 8}));
    }
}

TEST(WriteText, ATextLargerThanTheBufferGoesOutDirectlyAfterWhatWasHeld) {
    ScriptedPlatform platform;
    ConsoleStreams console(platform);
    // One byte more than the buffer can hold, even when it is empty.
    const std::string large(stream_buffer_size + 1, 'L');
    EXPECT_TRUE(console.write_text("held"));
    EXPECT_TRUE(console.write_text(large.data(), large.size()));
    EXPECT_TRUE(console.flush());
    EXPECT_EQ(platform.written, "held" + large);
    // The held bytes go first, or the output would be out of order; the large text then goes in
    // one write without being cut to the buffer's size.
    EXPECT_EQ(platform.write_sizes, (std::vector<std::size_t>{4, large.size()}));
}

TEST(WriteText, ChunksGoOutWholeNulsIncludedAndFixedTextsUpToTheirNul) {
    for (HandleKind kind : {HandleKind::character_device, HandleKind::pipe}) {
        ScriptedPlatform platform;
        platform.output_kind = kind;
        ConsoleStreams console(platform);
        EXPECT_TRUE(console.write_text(""));
        EXPECT_TRUE(console.write_text("", 0));
        EXPECT_TRUE(console.flush());
        EXPECT_TRUE(platform.write_sizes.empty()) << "nothing to write, no write";
        // The length 13 is given because the constructor would otherwise stop at the NUL after
        // "first".
        const std::string chunk("first\0hidden\n", 13);
        EXPECT_TRUE(write_chunk(console, chunk));
        // Without a length the text ends at its first NUL, so "cd" and the LF are not written.
        EXPECT_TRUE(console.write_text("ab\0cd\n"));
        EXPECT_TRUE(console.flush());
        EXPECT_EQ(platform.written, chunk + "ab");
    }
}

TEST(WriteText, FailuresDropTheTextReportFailureAndTheNextTextGoesOn) {
    ScriptedPlatform platform;
    platform.output_kind = HandleKind::character_device;
    platform.write_limit = 2;
    // One entry is taken per write call: the first write accepts "ab", the second fails and "cdef"
    // is dropped. The list is then empty, so "gh" succeeds.
    platform.write_errors = {IoError::none, IoError::failed};
    ConsoleStreams console(platform);
    EXPECT_FALSE(console.write_text("abcdef"));
    EXPECT_EQ(platform.written, "ab");
    EXPECT_TRUE(console.write_text("gh"));
    EXPECT_EQ(platform.written, "abgh");
    // A plain failure must not be taken for a reader that has gone.
    EXPECT_EQ(platform.readers_gone, 0);
}

TEST(WriteText, AWriteThatTakesNothingIsAFailure) {
    ScriptedPlatform platform;
    platform.output_kind = HandleKind::character_device;
    // Two bytes are taken, then none, with no error given. Repeating such a write could go on for
    // ever, so zero progress counts as failure.
    platform.accepted = {2, 0};
    ConsoleStreams console(platform);
    EXPECT_FALSE(console.write_text("abcdef"));
    EXPECT_EQ(platform.written, "ab");
    EXPECT_EQ(platform.write_sizes.size(), 2u) << "no endless retry";
}

TEST(WriteText, AReaderGoneIsToldToThePlatformBeforeTheFailureIsReported) {
    ScriptedPlatform platform;
    platform.output_kind = HandleKind::pipe;
    platform.write_errors = {IoError::reader_gone};
    ConsoleStreams console(platform);
    // To a pipe this only fills the buffer and so succeeds; the error waits in the script until
    // flush makes the first write.
    EXPECT_TRUE(console.write_text("held in the buffer"));
    EXPECT_FALSE(console.flush());
    EXPECT_EQ(platform.readers_gone, 1);
    EXPECT_TRUE(console.output_failure().failed);
    EXPECT_TRUE(console.write_text("next")) << "the buffer is emptied and goes on";
    EXPECT_TRUE(console.flush());
    EXPECT_EQ(platform.written, "next");
}

TEST(Failures, TheFirstFailureOfEachStreamIsRememberedAndReported) {
    ScriptedPlatform platform;
    platform.output_kind = HandleKind::character_device;
    platform.reads = {data("one\n"), fail(IoError::failed, EISDIR), data("never read\n")};
    // Output to a terminal makes one write per text here, so the entries match "taken", "refused"
    // and "refused again"; "taken again" finds the list empty and succeeds.
    platform.write_errors = {IoError::none, IoError::failed, IoError::failed};
    platform.write_error_number = ENOSPC;
    ConsoleStreams console(platform);
    EXPECT_FALSE(console.input_failure().failed);
    EXPECT_EQ(chunks_of(console), std::vector<std::string>{"one\n"});
    EXPECT_TRUE(console.write_text("taken"));
    EXPECT_FALSE(console.write_text("refused"));
    // A different number for the second failure shows which of the two was remembered.
    platform.write_error_number = EIO;
    EXPECT_FALSE(console.write_text("refused again"));
    EXPECT_TRUE(console.write_text("taken again"));
    EXPECT_EQ(console.input_failure().error_number, EISDIR);
    EXPECT_EQ(console.output_failure().error_number, ENOSPC) << "the first failure is kept";

    EXPECT_TRUE(report_failures(platform, LineEnds::lf, console));
    EXPECT_EQ(platform.errors, "lumvark: standard input: error " + std::to_string(EISDIR) +
                                   "\nlumvark: standard output: error " + std::to_string(ENOSPC) +
                                   "\n")
        << "in the system's own words";
    // The report went to handle 2, which is kept apart, so standard output has just the two
    // accepted texts.
    EXPECT_EQ(platform.written, "takentaken again");
}

// Output that is written at once: once a write has failed, no more input is waited for.
TEST(Failures, AFailedWriteEndsThePassingBeforeTheNextRead) {
    for (HandleKind output : {HandleKind::character_device, HandleKind::not_open}) {
        ScriptedPlatform platform;
        platform.output_kind = output;
        platform.reads = {data("one\ntw"), data("o\nthree\n")};
        platform.write_errors = {IoError::failed};
        ConsoleStreams console(platform);
        // The chunk whose write failed is still counted. "tw" is already in the buffer but has no
        // LF; completing it would take a second read, and that must not happen.
        EXPECT_EQ(console.pass_chunks(SIZE_MAX), 1u);
        EXPECT_TRUE(console.output_failure().failed);
        EXPECT_EQ(platform.read_sizes.size(), 1u) << static_cast<int>(output);
    }
}

// To a pipe: the block that failed ends the output; nothing after it goes out, not even at
// the end, which would leave a gap in what the reader got. Lines with a tab are cut with
// care, the others the quick way.
TEST(Failures, AfterAFailedBlockNothingMoreIsWritten) {
    for (const char* line : {"line ", "line\t"}) {
        ScriptedPlatform platform;
        platform.output_kind = HandleKind::pipe;
        std::string lines;
        for (int i = 0; lines.size() < 3 * stream_buffer_size; ++i)
            lines += line + std::to_string(i) + "\n";
        platform.reads = {data(lines.substr(0, stream_buffer_size)),
                          data(lines.substr(stream_buffer_size, stream_buffer_size)),
                          data(lines.substr(2 * stream_buffer_size))};
        // Just the first write fails. A later one would succeed and leave bytes in `written`, so
        // the empty string below proves that none was made.
        platform.write_errors = {IoError::failed};
        ConsoleStreams console(platform);
        console.pass_chunks(SIZE_MAX);
        // Text still held from after the failed block must be dropped here, not sent.
        console.flush(); // as the program does at its end
        EXPECT_TRUE(console.output_failure().failed) << line;
        EXPECT_EQ(platform.write_sizes.size(), 1u) << line;
        EXPECT_EQ(platform.written, "") << line;
    }
}

// On a terminal: a prompt that could not be shown asks nobody for a key, and is not erased.
TEST(Failures, APromptThatFailedToShowWaitsForNoKey) {
    ScriptedPlatform platform;
    platform.output_kind = HandleKind::character_device;
    // A key is ready, so keys_read staying 0 means that the platform was not asked, not that it
    // had nothing to give.
    platform.keys = {' '};
    platform.write_errors = {IoError::failed};
    ConsoleStreams console(platform);
    EXPECT_EQ(console.read_key(Prompt{"-more-\r", "      \r"}), keys::none);
    EXPECT_TRUE(console.output_failure().failed);
    EXPECT_EQ(platform.keys_read, 0);
    EXPECT_EQ(platform.write_sizes.size(), 1u) << "the prompt's write, and nothing after it";
}

TEST(Failures, StandardInputNotOpenIsAnEmptyInputNotAFailure) {
    ScriptedPlatform platform;
    platform.input_kind = HandleKind::not_open;
    // If the handle were read, this error would be recorded and the last check would fail.
    platform.reads = {fail(IoError::failed, EBADF)};
    ConsoleStreams console(platform);
    EXPECT_TRUE(chunks_of(console).empty());
    EXPECT_TRUE(platform.read_sizes.empty()) << "nothing there to read";
    EXPECT_FALSE(console.input_failure().failed);
}

TEST(Failures, ARunWithoutFailuresReportsNothing) {
    ScriptedPlatform platform;
    platform.reads = {data("text\n")};
    ConsoleStreams console(platform);
    chunks_of(console);
    EXPECT_TRUE(console.write_text("text\n"));
    EXPECT_TRUE(console.flush());
    EXPECT_FALSE(report_failures(platform, LineEnds::lf, console));
    EXPECT_EQ(platform.errors, "");
}

TEST(DiscardInput, AFileIsSkippedToItsEndAndAPipeIsReadToItsEnd) {
    const std::string rest = std::string(3 * stream_buffer_size, 'r');
    for (HandleKind kind : {HandleKind::regular_file, HandleKind::pipe}) {
        ScriptedPlatform platform;
        platform.input_kind = kind;
        platform.reads = {data("first\n"), data(rest), data(rest)};
        // The 6 bytes of "first\n" and both long pieces. It is set for the pipe too, where
        // skip_to_end refuses because of the handle kind.
        platform.file_size = static_cast<std::int64_t>(6 + 2 * rest.size());
        ConsoleStreams console(platform);
        char line[81];
        // Takes exactly the first scripted read, leaving nothing buffered, so the discarding
        // starts at byte 6.
        ASSERT_EQ(console.read_text_line(line, 81), 6);
        EXPECT_EQ(console.discard_input(), keys::none);
        EXPECT_EQ(console.read_text_line(line, 81), end_of_input);
        EXPECT_EQ(platform.position, platform.file_size) << "where reading all would leave it";
        EXPECT_TRUE(platform.reads.empty());
        if (kind == HandleKind::regular_file) {
            EXPECT_EQ(platform.skips, 1);
            EXPECT_EQ(platform.delivered.size(), 6u) << "nothing more of the file is read";
        } else {
            EXPECT_EQ(platform.skips, 0);
            EXPECT_EQ(platform.delivered.size(), platform.file_size) << "the writer is not cut off";
        }
        EXPECT_FALSE(console.input_failure().failed);
    }
}

TEST(DiscardInput, AFileThatCannotBeSkippedIsRead) {
    ScriptedPlatform platform;
    platform.input_kind = HandleKind::regular_file; // file_size unknown: no skipping
    platform.reads = {data("first\n"), data("more\n"), fail(IoError::failed, EIO)};
    ConsoleStreams console(platform);
    char line[81];
    ASSERT_EQ(console.read_text_line(line, 81), 6);
    // With skip_to_end refusing, the rest is read, which is how the scripted error comes to light.
    console.discard_input();
    EXPECT_TRUE(platform.reads.empty());
    EXPECT_EQ(console.input_failure().error_number, EIO)
        << "a failure while discarding is still a failure";
}

TEST(DiscardInput, AKeyPressedWhileAPipeIsDrainedEndsTheDrainAndIsYielded) {
    ScriptedPlatform platform;
    platform.reads = {data("first\n"), data("more\n"), data("and more\n"), data("never\n")};
    // The line below is read 1 and "more\n" is read 2; the next wait then reports the key instead
    // of input, leaving two pieces in the script.
    platform.key_pressed_after_reads = 2;
    platform.keys = {'q'};
    ConsoleStreams console(platform);
    char line[81];
    ASSERT_EQ(console.read_text_line(line, 81), 6);
    // The key that ended the drain is returned, so the caller can act on it and it is not lost.
    EXPECT_EQ(console.discard_input(), 'q');
    EXPECT_EQ(platform.read_sizes.size(), 2u) << "nothing more is read once the key has come";
    EXPECT_EQ(platform.reads.size(), 2u);
}

} // namespace
} // namespace lumvark
