/*
 * Runs the pager over scripted input and keys, then compares the exact bytes written, the keys
 * read and the status returned. Most tests go through `page`, which sets up a fresh platform, runs
 * the pager on console streams over it, flushes them and hands back what the platform recorded.
 * Expected output is pieced together from the banner, numbered lines and the two prompts, so a
 * changed text or stretch length shows up in nearly every test. A stretch is 23 chunks, and the
 * key given at a stop decides how much follows.
 */
#include <deque>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "console/console_streams.hpp"
#include "pager/pager.hpp"
#include "platform/key_codes.hpp"
#include "scripted_platform.hpp"
#include "version.hpp"

namespace lumvark {
namespace {

using testing::data;
using testing::ScriptedPlatform;

const std::string banner =
    "Lumvark v" LUMVARK_SHORT_VERSION " \xE2\x96\xA0 Copyright (C) the Lumvark authors\n"
    "   <lumvark.test> - <mailto:dev@lumvark.test>\n\n";
// The part up to the first CR is the prompt. The rest wipes it once the stop is over: six spaces
// for the six characters of "-more-", ten for "-complete-", then a CR so that the next text starts
// at the left edge.
const std::string more = "-more-\r      \r";
const std::string complete = "-complete-\r          \r";

// Both ends are included, so lines(24, 24) is one line; each ends in a line feed.
std::string lines(int first, int last) {
    std::string text;
    for (int i = first; i <= last; ++i)
        text += "line " + std::to_string(i) + "\n";
    return text;
}

struct Paged {
    std::string output;
    int status;
    // Counts the keys asked for beyond the scripted ones too, so one scripted key can give a count
    // of 9.
    int keys_read;
    // True if scripted reads remain, which would mean the pager returned before it had taken all
    // its input.
    bool input_left;
    std::vector<std::size_t> write_sizes;
};

// Pages `input` to a file, answering the stops with `keys` (then -1, a key without meaning),
// or with no keyboard at all; the writes fail as `write_errors` say.
Paged page(const std::string& input, std::vector<int> keys, bool keyboard = true,
           std::deque<IoError> write_errors = {}) {
    ScriptedPlatform platform;
    platform.keyboard = keyboard;
    platform.reads.push_back(data(input));
    platform.keys.assign(keys.begin(), keys.end());
    platform.write_errors = std::move(write_errors);
    ConsoleStreams console(platform);
    int status = run_pager(console);
    // Output may still wait in the console's buffer, so it has to be flushed before `written` and
    // `write_sizes` are copied.
    console.flush();
    return {platform.written, status, platform.keys_read, !platform.reads.empty(),
            platform.write_sizes};
}

struct KeyCase {
    const char* name;
    std::vector<int> keys;
    std::string after_first_stop; // for 30 lines of input
    int keys_read;
};

TEST(Pager, KeyTable) {
    const std::string one_line_a_stop = [] {
        std::string text;
        for (int i = 24; i <= 30; ++i)
            text += lines(i, i) + more;
        return text;
    }();
    const std::string rest_then_complete = lines(24, 30) + complete;
    // The odd codes guard the matching of letters. 13 + 32 is 45, which must not pass for Enter as
    // 'q' passes for 'Q'; 81 + 32 + 256 is 369, whose low byte is 113, the code of 'q', so a code
    // cut to eight bits would quit.
    const std::vector<KeyCase> cases = {
        {"Enter", {13}, one_line_a_stop + complete, 9},
        {"Space", {' '}, rest_then_complete, 2},
        {"P", {'P'}, rest_then_complete, 2},
        {"p", {'p'}, rest_then_complete, 2},
        {"C", {'C'}, lines(24, 30), 1},
        {"c", {'c'}, lines(24, 30), 1},
        {"N", {'N'}, lines(24, 30), 1},
        {"n", {'n'}, lines(24, 30), 1},
        {"Esc", {27}, "", 1},
        {"Q", {'Q'}, "", 1},
        {"q", {'q'}, "", 1},
        {"x", {'x'}, rest_then_complete, 2},
        {"B, below C", {'B'}, rest_then_complete, 2},
        {"R, above Q", {'R'}, rest_then_complete, 2},
        {"e acute", {0xE9}, rest_then_complete, 2},
        {"cursor up", {keys::up}, rest_then_complete, 2},
        {"no keyboard", {keys::none}, rest_then_complete, 2},
        {"code 12", {12}, rest_then_complete, 2},
        {"code 13 + 32", {13 + 32}, rest_then_complete, 2},
        {"code 81 + 32 + 256", {81 + 32 + 256}, rest_then_complete, 2},
    };
    for (const KeyCase& c : cases) {
        Paged run = page(lines(1, 30), c.keys);
        EXPECT_EQ(run.output, banner + lines(1, 23) + more + c.after_first_stop) << c.name;
        EXPECT_EQ(run.keys_read, c.keys_read) << c.name;
        EXPECT_EQ(run.status, 0) << c.name;
        // Holds for the quitting keys too: the input is used up even when nothing more is shown.
        EXPECT_FALSE(run.input_left) << c.name;
    }
}

// With exactly 23 lines the stop still comes, before the pager knows that nothing follows. A key
// that goes on then leads straight to the closing prompt, while quitting or C ends without it.
TEST(Pager, InputEndingExactlyAtAStop) {
    const std::string first = banner + lines(1, 23) + more;
    EXPECT_EQ(page(lines(1, 23), {' '}).output, first + complete);
    EXPECT_EQ(page(lines(1, 23), {'x'}).output, first + complete);
    EXPECT_EQ(page(lines(1, 23), {13}).output, first + complete);
    EXPECT_EQ(page(lines(1, 23), {'q'}).output, first);
    EXPECT_EQ(page(lines(1, 23), {'C'}).output, first);
    EXPECT_EQ(page(lines(1, 23), {'C'}).keys_read, 1);
    EXPECT_EQ(page(lines(1, 24), {' '}).output, first + lines(24, 24) + complete);
}

TEST(Pager, ShortAndEmptyInputs) {
    Paged empty = page("", {});
    EXPECT_EQ(empty.output, banner + complete);
    // The one key answers the closing prompt, which appears even when there was nothing to show.
    EXPECT_EQ(empty.keys_read, 1);
    EXPECT_EQ(page(lines(1, 5), {}).output, banner + lines(1, 5) + complete);
    EXPECT_EQ(page("a\nb", {}).output, banner + "a\nb" + complete) << "no line break is added";
}

TEST(Pager, AKeyWithoutMeaningRepeatsTheLastStretch) {
    Paged run = page(lines(1, 50), {13, 'x', ' '});
    EXPECT_EQ(run.output, banner + lines(1, 23) + more + lines(24, 24) + more + lines(25, 25) +
                              more + lines(26, 48) + more + lines(49, 50) + complete);
}

TEST(Pager, LongLinesAndNulsCountAsOneLinePerChunk) {
    // 20 short lines, then 200 characters: chunks 21, 22, 23, so the stop follows the third.
    const std::string long_line = std::string(200, 'w') + "\n";
    Paged run = page(lines(1, 20) + long_line + "after\n", {' '});
    EXPECT_EQ(run.output, banner + lines(1, 20) + long_line + more + "after\n" + complete);

    // A chunk holding a NUL is written whole, NUL and line feed included, and counts once.
    const std::string with_nul("ab\0cd\n", 6);
    run = page(lines(1, 22) + with_nul + "next\n", {' '});
    EXPECT_EQ(run.output, banner + lines(1, 22) + with_nul + more + "next\n" + complete);
}

// Without a keyboard nobody answers: every stop shows its prompt and goes on, as after a key
// without meaning, in the same blocks, and through the same failures.
TEST(Pager, WithoutAKeyboardEveryStopGoesOnAsAfterAKeyWithoutMeaning) {
    struct Case {
        const char* name;
        std::string input;
        std::deque<IoError> write_errors;
    };
    // 46 lines are two full stretches, so the input ends right at a stop. The error lists are used
    // up one write at a time: {none, failed} lets the first block out and fails the second. The
    // status stays 0 even then.
    const std::vector<Case> cases = {
        {"empty", "", {}},
        {"shorter than a stretch", lines(1, 5), {}},
        {"ending at the second stop", lines(1, 46), {}},
        {"many blocks", lines(1, 5000), {}},
        {"a block that fails", lines(1, 5000), {IoError::none, IoError::failed}},
        {"the first block fails", lines(1, 5000), {IoError::failed}},
    };
    for (const Case& c : cases) {
        const Paged with_keys = page(c.input, {}, true, c.write_errors);
        const Paged without = page(c.input, {}, false, c.write_errors);
        EXPECT_EQ(with_keys.status, 0) << c.name;
        EXPECT_EQ(without.status, 0) << c.name;
        EXPECT_EQ(without.output, with_keys.output) << c.name;
        EXPECT_EQ(without.write_sizes, with_keys.write_sizes) << c.name;
        EXPECT_EQ(without.keys_read, 0) << c.name;
    }
    // The loop only compares two runs with each other, so this pins the actual text for one of its
    // inputs.
    EXPECT_EQ(page(lines(1, 46), {}, false).output,
              banner + lines(1, 23) + more + lines(24, 46) + more + complete);
}

TEST(Pager, QuitReadsTheRestOfTheInputUnshown) {
    Paged run = page(lines(1, 5000), {'q'});
    EXPECT_EQ(run.output, banner + lines(1, 23) + more);
    EXPECT_FALSE(run.input_left);
}

TEST(Pager, OnATerminalEachPromptIsOutBeforeTheKeyIsRead) {
    ScriptedPlatform platform;
    platform.output_kind = HandleKind::character_device;
    platform.reads.push_back(data(lines(1, 23)));
    platform.keys = {' '};
    ConsoleStreams console(platform);
    run_pager(console);
    ASSERT_EQ(platform.written_at_key.size(), 2u);
    EXPECT_EQ(platform.written.substr(0, platform.written_at_key[0]),
              banner + lines(1, 23) + "-more-\r");
    EXPECT_EQ(platform.written.substr(0, platform.written_at_key[1]),
              banner + lines(1, 23) + more + "-complete-\r");
}

} // namespace
} // namespace lumvark
