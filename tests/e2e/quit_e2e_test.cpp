// A quit always quits: a second quit key ends the drain of an input that never ends, and
// once standard output has failed the paging ends.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "fixtures.hpp"
#include "session.hpp"

namespace lumvark::e2e {
namespace {

// Writes "y" lines into the program's input until nobody reads them.
class EndlessProducer {
  public:
    explicit EndlessProducer(int pipe) : pid_(fork()) {
        if (pid_ != 0) return;
        for (int fd = 3; fd < 1024; ++fd) // the test's own ends, such as the output pipe's
            if (fd != pipe) close(fd);
        signal(SIGPIPE, SIG_DFL);
        fcntl(pipe, F_SETFL, fcntl(pipe, F_GETFL) & ~O_NONBLOCK);
        std::string lines;
        for (int i = 0; i < 2048; ++i)
            lines += "y\n";
        while (write(pipe, lines.data(), lines.size()) > 0) {
        }
        _exit(0);
    }
    ~EndlessProducer() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    EndlessProducer(const EndlessProducer&) = delete;
    EndlessProducer& operator=(const EndlessProducer&) = delete;

  private:
    pid_t pid_;
};

std::string ys(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "y\n";
    return text;
}

TEST(Quit, ASecondQuitKeyEndsTheDrainOfAnInputThatNeverEnds) {
    for (const char* second : {"q", "Q", "\x1b"}) {
        Session session(options(Input::pipe, Output::terminal));
        EndlessProducer producer(session.input_pipe());
        session.close_input();
        ASSERT_TRUE(session.wait_for_key_read());
        session.type(std::string("q") + second); // the first answers the stop
        EXPECT_TRUE(exited_with(session.wait(), 0)) << "second key " << second;
        EXPECT_EQ(session.terminal(), on_terminal(banner + ys(23) + more + erase_more));
    }
}

// Keys typed after the quit key, once the input has ended, are left for the next program that
// reads the terminal, as the shell would get them: the drain reads the input's end first.
TEST(Quit, KeysTypedAfterTheQuitKeyAreLeftOnceTheInputHasEnded) {
    Options o = options(Input::pipe, Output::terminal);
    o.shell_command = "$LUMVARK; dd bs=1 count=3 2>/dev/null </dev/tty";
    Session session(o);
    ASSERT_TRUE(session.feed(ys(40)));
    session.close_input();
    ASSERT_TRUE(session.wait_for_key_read());
    session.type("qxyz");
    EXPECT_TRUE(
        session.wait_until_terminal_shows(on_terminal(banner + ys(23) + more + erase_more) + "xyz"))
        << ::testing::PrintToString(session.terminal());
    EXPECT_TRUE(exited_with(session.wait(), 0));
}

// With SIGPIPE ignored, as `yes | lumvark | head -2` may run, a reader that has gone leaves
// nothing to show: the paging ends at the first failed write, which is reported.
TEST(Quit, PagingEndsOnceTheOutputHasFailed) {
    Options o = options(Input::pipe, Output::pipe);
    o.sigpipe_ignored = true;
    Session session(o);
    EndlessProducer producer(session.input_pipe());
    session.close_input();
    session.close_output();
    ASSERT_TRUE(session.wait_for_key_read()) << "nothing was written yet";
    session.type("c");
    EXPECT_TRUE(exited_with(session.wait(), 1));
    EXPECT_EQ(session.errors(),
              std::string("lumvark: standard output: ") + std::strerror(EPIPE) + "\n");
}

} // namespace
} // namespace lumvark::e2e
