// The Windows program on a console that has a keyboard: keys at the stops, the console's mode
// given back however the program ends, prompts on rows of their own, closed handles.
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "console_session.hpp"

namespace lumvark::wine {
namespace {

std::string lines(int first, int last) {
    std::string text;
    for (int i = first; i <= last; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    return text;
}

bool shows(const Screen& screen, const std::string& text) {
    return std::any_of(screen.begin(), screen.end(),
                       [&](const std::string& row) { return row.find(text) != std::string::npos; });
}

// The launcher's report: the program ended with `exit_code`, the console's mode as found.
void expect_end(ConsoleSession& console, unsigned long exit_code) {
    Report report = console.wait_for_end();
    ASSERT_TRUE(report.ended) << console.last_screen();
    EXPECT_EQ(report.exit_code, exit_code);
    EXPECT_EQ(report.mode_after, report.mode_before) << "the console's mode given back";
}

// The first stop of `lines(1, 200)` is on the screen and its key awaited.
bool at_first_stop(ConsoleSession& console) {
    return console.wait_for_bottom({"line 23", "-more-"}) && console.wait_until_console_reads();
}

// Pages 200 lines through the console; `keys` answer the stops one after another, each once
// the one before has paged on to the bottom rows given with it.
struct Step {
    std::string key; // a tmux key name, or the text of a key as typed (é)
    bool literal;
    std::vector<std::string> bottom_after;
};

void page_with_keys(const std::string& input_kind, const std::vector<Step>& steps) {
    TempFolder files;
    ConsoleSession console({input_kind + ":" + files.write("input", lines(1, 200))});
    ASSERT_TRUE(at_first_stop(console)) << console.last_screen();
    for (const Step& step : steps) {
        SCOPED_TRACE("after " + step.key);
        step.literal ? console.type(step.key) : console.press(step.key);
        ASSERT_TRUE(console.wait_for_bottom(step.bottom_after)) << console.last_screen();
    }
    expect_end(console, 0);
    EXPECT_FALSE(shows(console.screen(), "-more-")) << "the last prompt is erased";
}

// Enter sets the stretch to one line; a key without a meaning pages another stretch of the
// same length: x, a cursor key and é act as no command. Esc quits.
TEST(Console, KeysAtTheStops) {
    for (const char* input : {"file", "pipe"}) {
        SCOPED_TRACE(input);
        page_with_keys(input, {{"Space", false, {"line 45", "line 46", "-more-"}},
                               {"Enter", false, {"line 46", "line 47", "-more-"}},
                               {"x", true, {"line 47", "line 48", "-more-"}},
                               {"Up", false, {"line 48", "line 49", "-more-"}},
                               {"\xC3\xA9", true, {"line 49", "line 50", "-more-"}},
                               {"Space", false, {"line 72", "line 73", "-more-"}},
                               {"Escape", false, {"line 72", "line 73"}}});
    }
}

TEST(Console, QuitWithQAfterTheLastStop) {
    page_with_keys("file", {{"q", true, {"line 22", "line 23"}}});
}

// After a quit the rest of a pipe is read and thrown away; a writer that keeps the pipe open
// would hold the program there, but a second quit key ends it.
TEST(Console, ASecondQuitEndsTheDrainOfAPipeLeftOpen) {
    TempFolder files;
    ConsoleSession console({"open-pipe:" + files.write("input", lines(1, 200))});
    ASSERT_TRUE(at_first_stop(console)) << console.last_screen();
    console.type("q");
    ASSERT_TRUE(console.wait_for_bottom({"line 22", "line 23"})) << console.last_screen();
    console.type("q");
    expect_end(console, 0);
}

// Standard input read from the console itself, as when nothing is redirected: lines as typed,
// with the console's own line editing, so key mode is held only at the stop; a line that
// begins with Ctrl-Z ends the input.
TEST(Console, TypedInputEndsAtALineThatBeginsWithCtrlZ) {
    TempFolder files;
    ConsoleSession console({"typed:" + files.write("typed", "one\rtwo\r\x1a\r ")});
    expect_end(console, 0);
    Screen screen = console.screen();
    for (const char* line : {"one", "two"}) // echoed as typed, then paged
        EXPECT_EQ(std::count(screen.begin(), screen.end(), line), 2) << line;
}

TEST(Console, CtrlCGivesTheConsoleItsModeBack) {
    TempFolder files;
    ConsoleSession console({"file:" + files.write("input", lines(1, 200))});
    ASSERT_TRUE(at_first_stop(console)) << console.last_screen();
    console.press("C-c");
    // The exit code is the system's: STATUS_CONTROL_C_EXIT on Windows, 0 under wine 8.
    Report report = console.wait_for_end();
    ASSERT_TRUE(report.ended) << console.last_screen();
    EXPECT_EQ(report.mode_after, report.mode_before) << "the console's mode given back";
    Screen screen = console.screen();
    EXPECT_FALSE(shows(screen, "-more-")) << "the prompt is erased";
    EXPECT_FALSE(shows(screen, "line 24")) << "no paging after Ctrl-C";
}

// On a console wider than a chunk, a chunk cut from a long line leaves the cursor inside its
// row: the prompt takes the next row, and its erasure leaves the text as it was.
TEST(Console, APromptOnAWideConsoleTakesARowOfItsOwn) {
    std::string long_line;
    for (int i = 0; i < 10; ++i)
        long_line += "column" + std::to_string(i) + "..";
    const std::string first_chunk = long_line.substr(0, 80);
    TempFolder files;
    ConsoleSession console(
        {"file:" + files.write("input", lines(1, 22) + long_line + "\r\n" + lines(24, 60)),
         "console", "console", 120});
    ASSERT_TRUE(console.wait_for_bottom({"line 22", first_chunk, "-more-"}))
        << console.last_screen();
    ASSERT_TRUE(console.wait_until_console_reads());
    console.press("Space");
    ASSERT_TRUE(console.wait_for_bottom({"line 44", "line 45", "-more-"})) << console.last_screen();
    EXPECT_TRUE(shows(console.screen(), first_chunk)) << console.last_screen();
}

TEST(Console, ClosedStandardInputIsAnEmptyInput) {
    ConsoleSession console({"closed"});
    ASSERT_TRUE(console.wait_for_bottom(
        {"   <lumvark.test> - <mailto:dev@lumvark.test>", "", "-complete-"}))
        << console.last_screen();
    ASSERT_TRUE(console.wait_until_console_reads());
    console.press("Space");
    expect_end(console, 0);
}

// Standard output that is not open is written at once: its first write fails and ends the paging.
TEST(Console, ClosedStandardOutputIsReported) {
    TempFolder files;
    ConsoleSession console(
        {"file:" + files.write("input", lines(1, 200)), "closed", "file:" + files.file("errors")});
    expect_end(console, 1); // nothing can be shown, so no stop waits for a key
    std::string errors = read_file(files.file("errors"));
    EXPECT_EQ(errors.rfind("lumvark: standard output: ", 0), 0u) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}

// The program ends at its first write, without a word, as a broken pipe's signal ends it on
// Linux.
TEST(Console, AReaderGoneEndsTheProgramWithTheModeGivenBack) {
    TempFolder files;
    ConsoleSession console({"file:" + files.write("input", lines(1, 200)), "gone-pipe",
                            "file:" + files.file("errors")});
    ASSERT_TRUE(console.wait_until_console_reads());
    console.type("c");
    expect_end(console, 1);
    EXPECT_EQ(read_file(files.file("errors")), "");
}

} // namespace
} // namespace lumvark::wine
