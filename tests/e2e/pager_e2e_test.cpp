/*
 * Runs the built program through a Session and checks from outside what it writes, how it ends and
 * how it leaves the terminal. A test sets Options, starts the Session, waits until the program
 * asks for a key or for input, then types, feeds or signals. That wait has to come first, or the
 * settings and output it looks at may still be changing. Expected output is put together from the
 * fixtures' banner, numbered lines and prompts, with 23 lines to a page. Piped input comes from
 * the test and ends at close_input; file input is a TempFile declared before the Session, so it is
 * removed after it.
 */
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "fixtures.hpp"
#include "session.hpp"

namespace lumvark::e2e {
namespace {

struct Connection {
    Input input;
    Output output;
};

// Holds no state: the test body builds its own file and Session from GetParam().
class EveryConnection : public ::testing::TestWithParam<Connection> {};

// Thirty lines, Space at the first stop, any key at the end: byte for byte, through every
// kind of input and output, and the terminal is left as it was found.
TEST_P(EveryConnection, PagesAndStopsByteForByte) {
    // Thirty lines make two waits: 23 fill the first page, and the 7 left lead to the -complete-
    // prompt.
    const std::string text = lines(1, 30);
    TempFile file(text);
    Session session(options(GetParam().input, GetParam().output, file.path()));
    // The settings from the start, since by now the program may already have switched to key mode.
    const termios before = session.settings_at_start();
    if (GetParam().input == Input::pipe) {
        ASSERT_TRUE(session.feed(text));
        session.close_input();
    }
    const bool on_terminal_now = GetParam().output == Output::terminal;

    ASSERT_TRUE(session.wait_for_key_read());
    // Into a file or pipe this little text is still held in the program's block, so those runs are
    // compared after the exit.
    if (on_terminal_now) {
        EXPECT_EQ(session.terminal(), on_terminal(banner + lines(1, 23) + more));
    }
    EXPECT_FALSE(same_settings(session.terminal_settings(), before)) << "key mode while paging";
    session.type(" ");
    ASSERT_TRUE(session.wait_for_key_read());
    if (on_terminal_now) {
        EXPECT_EQ(session.terminal(), on_terminal(banner + lines(1, 23) + more + erase_more +
                                                  lines(24, 30) + complete));
    }
    session.type("x");
    EXPECT_TRUE(exited_with(session.wait(), 0));

    const std::string expected =
        banner + lines(1, 23) + more + erase_more + lines(24, 30) + complete + erase_complete;
    EXPECT_EQ(session.output(), on_terminal_now ? on_terminal(expected) : expected);
    if (!on_terminal_now) {
        EXPECT_EQ(session.terminal(), "") << "nothing shows on the terminal";
    }
    EXPECT_TRUE(same_settings(session.terminal_settings(), before));
    EXPECT_EQ(session.errors(), "") << "a run without failures reports nothing";
}

// Googletest needs these names unique and free of spaces or punctuation; Connection{Input::pipe,
// Output::file} gives pipe_to_file.
std::string connection_name(const ::testing::TestParamInfo<Connection>& info) {
    const char* from = info.param.input == Input::pipe ? "pipe" : "file";
    // Kinds not tested for here, such as Output::packets, would be called "pipe" too, so adding
    // one to the suite needs a branch of its own to avoid a duplicate name.
    const char* to = info.param.output == Output::terminal ? "terminal"
                     : info.param.output == Output::file   ? "file"
                                                           : "pipe";
    return std::string(from) + "_to_" + to;
}

INSTANTIATE_TEST_SUITE_P(Pager, EveryConnection,
                         ::testing::Values(Connection{Input::pipe, Output::terminal},
                                           Connection{Input::file, Output::terminal},
                                           Connection{Input::pipe, Output::file},
                                           Connection{Input::file, Output::file},
                                           Connection{Input::pipe, Output::pipe},
                                           Connection{Input::file, Output::pipe}),
                         connection_name);

TEST(Pager, FileOutputIsHeldUntilItOverflowsTheBlock) {
    // These lines are 8893 bytes, so the 5120-byte block must overflow at least once, while the
    // first 23 lines are just 175 bytes besides the banner.
    const std::string text = lines(1, 1000);
    TempFile file(text);
    Session session(options(Input::file, Output::pipe, file.path()));
    ASSERT_TRUE(session.wait_for_key_read());
    EXPECT_EQ(session.output(), "") << "the first stretch is under 5120 characters";
    session.type("c");
    EXPECT_TRUE(exited_with(session.wait(), 0));
    // After "c" there are no more stops, and no -complete- prompt at the end either.
    EXPECT_EQ(session.output(), banner + lines(1, 23) + more + erase_more + lines(24, 1000));
}

// Ctrl-C and Ctrl-\ at a stop: the program dies of the signal, with its prompt erased, so that
// the shell's own words do not join it, and the terminal as it was found.
TEST(Pager, CtrlCOrCtrlBackslashAtAStopErasesThePromptAndRestoresTheTerminal) {
    for (auto [key, signal_number] : {std::pair{"\x03", SIGINT}, std::pair{"\x1c", SIGQUIT}}) {
        TempFile file(lines(1, 100));
        Session session(options(Input::file, Output::terminal, file.path()));
        const termios before = session.settings_at_start();
        ASSERT_TRUE(session.wait_for_key_read());
        session.type(key);
        // Needs a real death by the signal; an exit with a code such as 130 would fail.
        EXPECT_TRUE(killed_by(session.wait(), signal_number)) << signal_number;
        EXPECT_EQ(session.terminal(), on_terminal(banner + lines(1, 23) + more + erase_more))
            << signal_number;
        EXPECT_TRUE(same_settings(session.terminal_settings(), before)) << signal_number;
    }
}

TEST(Pager, OtherEndingSignalsRestoreTheTerminalToo) {
    for (int signal_number : {SIGTERM, SIGHUP, SIGQUIT}) {
        TempFile file(lines(1, 100));
        Session session(options(Input::file, Output::terminal, file.path()));
        const termios before = session.settings_at_start();
        // A signal sent before key mode is on would prove nothing about restoring the terminal.
        ASSERT_TRUE(session.wait_for_key_read());
        kill(session.pid(), signal_number);
        EXPECT_TRUE(killed_by(session.wait(), signal_number)) << signal_number;
        EXPECT_TRUE(same_settings(session.terminal_settings(), before)) << signal_number;
    }
}

TEST(Pager, CtrlZStopsWithTheTerminalRestoredAndGoesOnInKeyMode) {
    // Being set is enough to skip, whatever the value.
    if (std::getenv("LUMVARK_WRAPPER"))
        GTEST_SKIP() << "valgrind does not stop a program that raises SIGTSTP itself";
    TempFile file(lines(1, 100));
    Options o = options(Input::file, Output::terminal, file.path());
    o.job_control = true;
    Session session(o);
    const termios before = session.settings_at_start();
    ASSERT_TRUE(session.wait_for_key_read());
    // Kept so that the settings after the continue can be compared exactly, not merely found
    // different from the start.
    const termios key_mode = session.terminal_settings();
    session.type("\x1a"); // Ctrl-Z at the stop
    ASSERT_TRUE(session.wait_until_stopped());
    EXPECT_TRUE(same_settings(session.terminal_settings(), before))
        << "stopped with the terminal as found";
    session.continue_in_foreground();
    ASSERT_TRUE(session.wait_for_key_read());
    EXPECT_TRUE(same_settings(session.terminal_settings(), key_mode)) << "back in key mode";
    session.type("q"); // the same stop, answered now
    EXPECT_TRUE(exited_with(session.wait(), 0));
    EXPECT_EQ(session.terminal(),
              on_terminal(banner + lines(1, 23) + more + erase_more + more + erase_more))
        << "the prompt erased for the shell's notice, and shown again after fg";
    EXPECT_TRUE(same_settings(session.terminal_settings(), before));
}

TEST(Pager, RealKeysEnterACursorKeySpaceAndEscAlone) {
    const std::string stop = more + erase_more;
    // Cursor up is one key, not Esc [ A.
    EXPECT_EQ(terminal_after_keys({"\r", "\x1b[A", " ", "\x1b"}),
              on_terminal(banner + lines(1, 23) + stop + lines(24, 24) + stop + lines(25, 25) +
                          stop + lines(26, 48) + stop));
}

TEST(Pager, AKeyTypedAheadIsHonouredAtTheFirstStop) {
    Session session(options(Input::pipe, Output::terminal));
    ASSERT_TRUE(session.feed(lines(1, 10)));
    // Ten lines are short of a page, so the program is back asking for input, not at a stop, when
    // the key comes.
    ASSERT_TRUE(session.wait_for_input_read());
    session.type("q"); // while the text is still coming: not echoed, kept for the stop
    ASSERT_TRUE(session.feed(lines(11, 40)));
    session.close_input();
    EXPECT_TRUE(exited_with(session.wait(), 0)) << "the stop took the key typed before it";
    EXPECT_EQ(session.terminal(), on_terminal(banner + lines(1, 23) + more + erase_more));
}

TEST(Pager, AKeyTypedBeforeTheProgramStartsIsHonoured) {
    Options o = options(Input::pipe, Output::terminal);
    o.typed_before_start = "q";
    Session session(o);
    ASSERT_TRUE(session.feed(lines(1, 40)));
    session.close_input();
    EXPECT_TRUE(exited_with(session.wait(), 0));
    // The "q" shows ahead of the banner because the terminal still echoed when it was typed. It
    // must also outlive the switch to key mode: a tcsetattr with TCSAFLUSH would discard it.
    EXPECT_EQ(session.terminal(), "q" + on_terminal(banner + lines(1, 23) + more + erase_more));
}

TEST(Pager, WithoutAControllingTerminalItPagesThroughToTheEnd) {
    TempFile file(lines(1, 30));
    Options o = options(Input::file, Output::pipe, file.path());
    // No key can be typed here, so the test never waits for one; the prompts are still written and
    // erased.
    o.controlling_terminal = false;
    Session session(o);
    EXPECT_TRUE(exited_with(session.wait(), 0));
    EXPECT_EQ(session.output(), banner + lines(1, 23) + more + erase_more + lines(24, 30) +
                                    complete + erase_complete);
}

TEST(Pager, QuitWaitsForTheProducerWhichSeesNoBrokenPipe) {
    // This lasts for the rest of the test process, and exec passes on an ignored signal, whereas
    // the broken output pipe test below relies on the program starting with the default action.
    signal(SIGPIPE, SIG_IGN); // a broken pipe shows as a failed feed, not as our death
    Session session(options(Input::pipe, Output::terminal));
    ASSERT_TRUE(session.feed(lines(1, 30)));
    ASSERT_TRUE(session.wait_for_key_read());
    session.type("q");
    // 64 blocks of 65537 bytes are about 4 MiB, far beyond what a pipe normally holds, so the
    // feeds succeed only while the program keeps reading.
    const std::string block(64 * 1024, 'z');
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE(session.feed(block + "\n")) << "the pager still reads";
    EXPECT_TRUE(session.running());
    session.close_input();
    EXPECT_TRUE(exited_with(session.wait(), 0));
    EXPECT_EQ(session.terminal(), on_terminal(banner + lines(1, 23) + more + erase_more));
}

TEST(Pager, AnInputPipeSetNotToWaitLosesNothing) {
    Options o = options(Input::pipe, Output::pipe);
    o.nonblocking_input = true;
    o.controlling_terminal = false;
    Session session(o);
    // A read of an empty non-blocking pipe fails with EAGAIN, which must count neither as the end
    // of the input nor as an error. The second wait makes the pipe run empty again in mid-text.
    ASSERT_TRUE(session.wait_for_input_read()) << "the pager finds the pipe empty and waits";
    ASSERT_TRUE(session.feed(lines(1, 3)));
    ASSERT_TRUE(session.wait_for_input_read());
    ASSERT_TRUE(session.feed(lines(4, 5)));
    session.close_input();
    EXPECT_TRUE(exited_with(session.wait(), 0));
    EXPECT_EQ(session.output(), banner + lines(1, 5) + complete + erase_complete);
}

TEST(Pager, ABrokenOutputPipeKillsByTheSignalAndTheTerminalIsRestored) {
    // 48893 bytes, well over one block, so writes are certain to follow the closing of the
    // reader's end.
    TempFile file(lines(1, 5000));
    Session session(options(Input::file, Output::pipe, file.path()));
    const termios before = session.settings_at_start();
    ASSERT_TRUE(session.wait_for_key_read());
    session.close_output(); // the reader goes away; the pager's next block breaks the pipe
    session.type("c");
    EXPECT_TRUE(killed_by(session.wait(), SIGPIPE));
    EXPECT_TRUE(same_settings(session.terminal_settings(), before));
}

} // namespace
} // namespace lumvark::e2e
