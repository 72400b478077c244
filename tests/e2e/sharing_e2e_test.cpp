// Pagers that share one terminal, as in `a | lumvark | lumvark`: keys go to one of them at a
// time, and the terminal is left as it was found whichever ends first; pagers on different
// terminals never wait for each other.
#include <gtest/gtest.h>
#include <string>

#include "fixtures.hpp"
#include "session.hpp"

namespace lumvark::e2e {
namespace {

std::string seq(int last) {
    std::string text;
    for (int i = 1; i <= last; ++i)
        text += std::to_string(i) + "\n";
    return text;
}

// What a pager shows when its input ends: where the text left a row open, the prompt starts
// a row of its own, on a terminal only.
std::string paged_to_the_end(const std::string& text, bool to_terminal) {
    const bool row_open = !text.empty() && text.back() != '\n';
    return banner + text + (to_terminal && row_open ? "\n" : "") + complete + erase_complete;
}

TEST(Sharing, PagersInOnePipelineTakeTurnsAndLeaveTheTerminalAsFound) {
    for (int pagers : {2, 3}) {
        std::string command = "seq 1 10";
        std::string shown = seq(10);
        for (int i = 0; i < pagers; ++i) {
            command += " | $LUMVARK";
            shown = paged_to_the_end(shown, i + 1 == pagers);
        }
        for (int round = 0; round < 20; ++round) {
            Options o = options(Input::pipe, Output::terminal);
            o.shell_command = command;
            Session session(o);
            session.close_input();
            const termios before = session.settings_at_start();
            int keys = 0;
            while (session.wait_for_key_read() && keys <= pagers) {
                session.type(" ");
                ++keys;
            }
            EXPECT_TRUE(exited_with(session.wait(), 0)) << command << ", round " << round;
            EXPECT_EQ(keys, pagers) << "one key for each pager's last stop: " << command;
            EXPECT_TRUE(same_settings(session.terminal_settings(), before))
                << command << ", round " << round;
            EXPECT_EQ(session.terminal(), on_terminal(shown)) << command << ", round " << round;
        }
    }
}

// In `lumvark < file | lumvark` both pagers want keys once the second has text: each key
// goes to the one that waited for it, so they get them in turn however fast keys come.
TEST(Sharing, PagersThatBothWantKeysGetThemInTurn) {
    TempFile file(seq(3000));
    Options o = options(Input::file, Output::terminal, file.path());
    o.shell_command = "$LUMVARK | $LUMVARK";
    Session session(o);
    const termios before = session.settings_at_start();
    ASSERT_TRUE(session.wait_for_key_read());
    const pid_t first = session.key_reader();
    // Started, past taking the keyboard: slowed down enough, the second pager could otherwise
    // start only once the first had had all its keys.
    ASSERT_TRUE(session.wait_for_input_read()) << "the second pager waits for its text";
    // The first pager's stops fill its first block of output; then the second one stops too.
    for (int keys = 0; session.key_reader() == first; ++keys) {
        ASSERT_LT(keys, 200) << "the second pager never got a key";
        session.type(" ");
        ASSERT_TRUE(session.wait_for_key_read());
    }
    pid_t last = -1;
    for (int key = 0; key < 10; ++key) {
        ASSERT_TRUE(session.wait_for_key_read(1)) << "one reads a key, the other waits its turn";
        EXPECT_NE(session.key_reader(), last) << "key " << key << " went to the same pager again";
        last = session.key_reader();
        session.type(" ");
    }
    while (session.wait_for_key_read())
        session.type("q");
    EXPECT_TRUE(exited_with(session.wait(), 0));
    EXPECT_TRUE(same_settings(session.terminal_settings(), before));
}

TEST(Sharing, PagersOnTwoTerminalsNeverWaitForEachOther) {
    TempFile file(lines(1, 100));
    Session first(options(Input::file, Output::terminal, file.path()));
    Session second(options(Input::file, Output::terminal, file.path()));
    ASSERT_TRUE(first.wait_for_key_read());
    ASSERT_TRUE(second.wait_for_key_read()) << "both wait for a key at once";
    second.type("q");
    first.type("q");
    EXPECT_TRUE(exited_with(second.wait(), 0));
    EXPECT_TRUE(exited_with(first.wait(), 0));
}

} // namespace
} // namespace lumvark::e2e
