// The terminal in real use: a job that is stopped and moved between background and
// foreground, standard handles closed at start, every signal that ends the process, keys
// that must not act, and standard input read from the keyboard's own terminal.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "fixtures.hpp"
#include "session.hpp"

namespace lumvark::e2e {
namespace {

bool under_valgrind() {
    return std::getenv("LUMVARK_WRAPPER") != nullptr;
}

// Ctrl-Z, `bg`, `fg`: in the background the program leaves the terminal in the shell's own
// mode and stops when it wants a key; back in the foreground one key answers the stop.
TEST(Terminal, StoppedMovedToTheBackgroundAndBackLeavesTheShellItsSettings) {
    if (under_valgrind()) GTEST_SKIP() << "valgrind does not stop a program that raises SIGTSTP";
    TempFile file(lines(1, 100));
    Options o = options(Input::file, Output::terminal, file.path());
    o.job_control = true;
    Session session(o);
    const termios before = session.settings_at_start();
    ASSERT_TRUE(session.wait_for_key_read());
    session.type("\x1a"); // Ctrl-Z at the stop
    ASSERT_TRUE(session.wait_until_stopped());
    EXPECT_TRUE(same_settings(session.terminal_settings(), before)) << "stopped as found";

    // The shell edits its command line in a mode of its own while it holds the terminal.
    termios shell_mode = before;
    shell_mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
    shell_mode.c_cc[VMIN] = 1;
    shell_mode.c_cc[VTIME] = 0;
    session.set_terminal_settings(shell_mode);
    session.continue_in_background();
    ASSERT_TRUE(session.wait_until_stopped()) << "wanting a key in the background stops it";
    EXPECT_TRUE(same_settings(session.terminal_settings(), shell_mode))
        << "the shell's settings are untouched";

    session.set_terminal_settings(before); // the shell runs `fg` with the terminal as found
    session.continue_in_foreground();
    ASSERT_TRUE(session.wait_for_key_read());
    EXPECT_FALSE(same_settings(session.terminal_settings(), before)) << "key mode again";
    session.type("q"); // one key, no Enter
    EXPECT_TRUE(exited_with(session.wait(), 0));
    EXPECT_EQ(session.terminal(),
              on_terminal(banner + lines(1, 23) + more + erase_more + more + erase_more))
        << "the prompt erased at the stop, and shown again once back in the foreground";
    EXPECT_TRUE(same_settings(session.terminal_settings(), before))
        << "as found, not as the shell had it";
}

// `lumvark <&-`: no input at all, and the keys typed stay keys.
TEST(Terminal, ClosedInputEndsAtOnceAndTheCompleteStopTakesAKey) {
    Session session(options(Input::closed, Output::terminal));
    const termios before = session.settings_at_start();
    ASSERT_TRUE(session.wait_for_key_read());
    EXPECT_EQ(session.terminal(), on_terminal(banner + complete));
    EXPECT_FALSE(same_settings(session.terminal_settings(), before)) << "key mode at the stop";
    session.type("x");
    EXPECT_TRUE(exited_with(session.wait(), 0)) << "an input not open is empty, not failed";
    EXPECT_EQ(session.terminal(), on_terminal(banner + complete + erase_complete));
    EXPECT_EQ(session.errors(), "");
    EXPECT_TRUE(same_settings(session.terminal_settings(), before));
}

// `lumvark >&-`: nothing can be shown, so the paging ends at the first write.
TEST(Terminal, ClosedOutputEndsAtOnceAndReportsItsFailure) {
    TempFile file(lines(1, 30));
    Session session(options(Input::file, Output::closed, file.path()));
    const termios before = session.settings_at_start();
    EXPECT_TRUE(exited_with(session.wait(), 1)) << "no stop: nothing can be shown";
    EXPECT_EQ(session.terminal(), "");
    EXPECT_EQ(session.errors(),
              "lumvark: standard output: " + std::string(std::strerror(EBADF)) + "\n");
    EXPECT_TRUE(same_settings(session.terminal_settings(), before));
}

// Every signal whose default action ends the process, sent while a stop waits: the program
// dies of that very signal, with the terminal as it was found.
TEST(Terminal, EverySignalThatEndsTheProgramRestoresTheTerminalFirst) {
    std::vector<int> signals = {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT,
                                SIGBUS,  SIGFPE,    SIGSEGV, SIGUSR1, SIGUSR2,   SIGPIPE,
                                SIGALRM, SIGTERM,   SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
                                SIGSYS,  SIGSTKFLT, SIGPOLL, SIGPWR,  SIGRTMIN,  SIGRTMAX};
    for (int signal_number : signals) {
        if (under_valgrind() && (signal_number == SIGSTKFLT || signal_number == SIGRTMAX))
            continue; // valgrind keeps these for itself
        TempFile file(lines(1, 100));
        Session session(options(Input::file, Output::terminal, file.path()));
        const termios before = session.settings_at_start();
        ASSERT_TRUE(session.wait_for_key_read()) << signal_number;
        kill(session.pid(), signal_number);
        EXPECT_TRUE(killed_by(session.wait(), signal_number)) << signal_number;
        EXPECT_TRUE(same_settings(session.terminal_settings(), before)) << signal_number;
    }
}

// Keys that must not act each answer one stop as a key without a meaning: overlong UTF-8
// for 'Q', Alt+Up as ESC ESC [ A, Alt with an accented letter. Then q quits.
TEST(Terminal, KeysWithoutAMeaningNeverQuit) {
    const std::string stop = more + erase_more;
    EXPECT_EQ(terminal_after_keys({"\xe0\x81\x91", "\x1b\x1b[A", "\x1b\xc3\xa9", "q"}),
              on_terminal(banner + lines(1, 23) + stop + lines(24, 46) + stop + lines(47, 69) +
                          stop + lines(70, 92) + stop));
}

// Nothing redirected: a line typed at the terminal is echoed and comes back as text,
// Ctrl-D ends the input, and the closing stop takes one key without Enter.
TEST(Terminal, InputTypedAtTheTerminalIsReadAsTheUserLeftIt) {
    Session session(options(Input::terminal, Output::terminal));
    const termios before = session.settings_at_start();
    ASSERT_TRUE(session.wait_for_input_read());
    EXPECT_TRUE(same_settings(session.terminal_settings(), before)) << "no key mode for the text";
    session.type("hello\r");
    ASSERT_TRUE(session.wait_until_terminal_shows(on_terminal(banner + "hello\nhello\n")))
        << session.terminal();
    ASSERT_TRUE(session.wait_for_input_read());
    session.type("\x04"); // Ctrl-D
    ASSERT_TRUE(session.wait_for_key_read());
    EXPECT_FALSE(same_settings(session.terminal_settings(), before)) << "key mode at the stop";
    session.type("x");
    const int status = session.wait();
    EXPECT_TRUE(exited_with(status, 0)) << status;
    EXPECT_EQ(session.terminal(),
              on_terminal(banner + "hello\nhello\n" + complete + erase_complete));
    EXPECT_TRUE(same_settings(session.terminal_settings(), before));
}

} // namespace
} // namespace lumvark::e2e
