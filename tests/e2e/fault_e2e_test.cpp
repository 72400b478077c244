// The real program under duress: stopped and continued every few milliseconds while a large
// input streams through, and a producer killed in the middle of its output.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "fixtures.hpp"
#include "session.hpp"

namespace lumvark::e2e {
namespace {

// Text lines of mixed length, some longer than 80 characters; the same every time.
std::string mixed_text(std::size_t size) {
    std::string text;
    text.reserve(size + 400);
    std::uint32_t state = 2463534242u;
    while (text.size() < size) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        std::size_t length = state % 20 == 0 ? 81 + state % 220 : state % 85;
        for (std::size_t i = 0; i < length; ++i)
            text += static_cast<char>('a' + (state >> (i % 24)) % 26);
        text += '\n';
    }
    return text;
}

// Where the first stretch of 23 chunks ends: lines, or rows of 80 characters of longer ones,
// a row of exactly 80 with its line feed.
std::size_t end_of_first_stretch(const std::string& text) {
    std::size_t at = 0;
    for (int chunk = 0; chunk < 23 && at < text.size(); ++chunk) {
        std::size_t line_feed = text.find('\n', at);
        std::size_t end = line_feed == std::string::npos ? text.size() : line_feed + 1;
        at = end - at > 81 ? at + 80 : end;
    }
    return at;
}

std::size_t storm_mib() {
    const char* setting = std::getenv("LUMVARK_STORM_MIB"); // smaller under valgrind
    return setting ? static_cast<std::size_t>(std::atoi(setting)) : 32;
}

// The program handles SIGCONT (to take key mode back) without asking the system to restart
// what it interrupts: every continue breaks off a blocking read or write with EINTR, or cuts
// a write short, so the retry of interrupted calls is exercised for real.
TEST(Faults, StopContinueStormLosesNothing) {
    signal(SIGPIPE, SIG_IGN); // a pager that ended early shows as a failed feed, not our death
    const std::string text = mixed_text(storm_mib() << 20);
    Session session(options(Input::pipe, Output::pipe));
    const std::size_t first = end_of_first_stretch(text);
    ASSERT_TRUE(session.feed(std::string_view(text).substr(0, 4096)));
    ASSERT_TRUE(session.wait_for_key_read());
    session.type("c"); // continuous: no more stops

    std::atomic<bool> storming = true;
    std::thread storm([&] {
        while (storming) {
            kill(session.pid(), SIGSTOP);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            kill(session.pid(), SIGCONT);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        kill(session.pid(), SIGCONT);
    });
    bool fed = session.feed(std::string_view(text).substr(4096));
    // Calm before the end of the input: a program that ends while signals still fly can hang
    // in the leak check of a sanitizer build, whose tracer's stop a continue cancels.
    storming = false;
    storm.join();
    session.close_input();
    ASSERT_TRUE(fed);
    EXPECT_TRUE(exited_with(session.wait(), 0));
    const std::string output = session.output();
    const std::string expected =
        banner + text.substr(0, first) + more + erase_more + text.substr(first);
    ASSERT_EQ(output.size(), expected.size());
    EXPECT_TRUE(output == expected) << "the output differs from the input and its prompts";
}

TEST(Faults, AProducerKilledMidStreamEndsTheInputNormally) {
    const std::string text = mixed_text(64 << 20);
    Session session(options(Input::pipe, Output::pipe));
    ASSERT_TRUE(session.feed(std::string_view(text).substr(0, 4096)));
    ASSERT_TRUE(session.wait_for_key_read());
    session.type("c");

    pid_t producer = fork();
    if (producer == 0) {
        int fd = session.input_pipe();
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        for (std::size_t at = 4096; at < text.size();) {
            ssize_t done =
                write(fd, text.data() + at, std::min<std::size_t>(65536, text.size() - at));
            if (done <= 0) _exit(1);
            at += static_cast<std::size_t>(done);
        }
        _exit(0);
    }
    session.close_input(); // only the producer writes now
    const std::size_t first = end_of_first_stretch(text);
    const std::string head = banner + text.substr(0, first) + more + erase_more;
    ASSERT_TRUE(session.wait_until_output_holds(head.size() + (1 << 20)));
    kill(producer, SIGKILL); // in the middle of its output
    int producer_status = 0;
    waitpid(producer, &producer_status, 0);
    ASSERT_TRUE(killed_by(producer_status, SIGKILL))
        << "the producer finished before it was killed";

    EXPECT_TRUE(exited_with(session.wait(), 0));
    const std::string output = session.output();
    ASSERT_EQ(output.substr(0, head.size()), head);
    const std::string rest = output.substr(head.size());
    EXPECT_GT(rest.size(), 0u);
    EXPECT_LT(rest.size(), text.size() - first);
    EXPECT_TRUE(text.compare(first, rest.size(), rest) == 0)
        << "what arrived is the input as written";
}

} // namespace
} // namespace lumvark::e2e
