// Times programs on a pseudo-terminal, as a person would see them:
//   terminal_bench stream FILE PROGRAM...   PROGRAM < FILE with its output on a terminal that
//                                           has no keyboard for it: seconds until all is shown
//   terminal_bench continuous FILE PAGER    PAGER < FILE with the terminal as its keyboard, C
//                                           at the first stop: seconds until all is shown
//   terminal_bench keys FILE PAGER STOPS    the same, with Space at each stop: the mean time
//                                           from a key to the next prompt, in microseconds
// The terminal is drained as fast as it fills, as a terminal emulator would.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Reads what the terminal holds; false once nobody writes to it any more.
bool drain(int master, std::string* into) {
    char buffer[1 << 16];
    ssize_t count = read(master, buffer, sizeof buffer);
    if (count <= 0) return false;
    if (into != nullptr) into->append(buffer, static_cast<std::size_t>(count));
    return true;
}

pid_t start(const char* file, char** program, int slave, bool keyboard) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    setsid();
    if (keyboard) ioctl(slave, TIOCSCTTY, 0);
    int input = open(file, O_RDONLY);
    if (input < 0) _exit(126);
    dup2(input, 0);
    dup2(slave, 1);
    execvp(program[0], program);
    _exit(127);
}

int stream(const char* file, char** program) {
    int master = -1, slave = -1;
    winsize size{24, 80, 0, 0};
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return 2;
    const auto began = Clock::now();
    pid_t pid = start(file, program, slave, false);
    close(slave);
    while (drain(master, nullptr)) {
    }
    waitpid(pid, nullptr, 0);
    std::printf("%.3f\n", seconds_since(began));
    return 0;
}

// Reads until the terminal has shown `count` prompts in all.
bool wait_for_prompts(int master, std::string& shown, std::size_t count) {
    auto prompts = [&] {
        std::size_t found = 0;
        for (std::size_t at = 0; (at = shown.find("-more-", at)) != std::string::npos; ++at)
            ++found;
        return found;
    };
    while (prompts() < count) {
        if (!drain(master, &shown)) return false;
    }
    return true;
}

int continuous(const char* file, char** pager) {
    int master = -1, slave = -1;
    winsize size{24, 80, 0, 0};
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return 2;
    char* program[] = {pager[0], nullptr};
    const auto began = Clock::now();
    pid_t pid = start(file, program, slave, true);
    close(slave);
    std::string shown;
    if (!wait_for_prompts(master, shown, 1)) return 3;
    if (write(master, "c", 1) != 1) return 4;
    while (drain(master, nullptr)) {
    }
    waitpid(pid, nullptr, 0);
    std::printf("%.3f\n", seconds_since(began));
    return 0;
}

int keys(const char* file, char** pager, int stops) {
    int master = -1, slave = -1;
    winsize size{24, 80, 0, 0};
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return 2;
    char* program[] = {pager[0], nullptr};
    pid_t pid = start(file, program, slave, true);
    close(slave);
    std::string shown;
    if (!wait_for_prompts(master, shown, 1)) return 3;
    double total = 0;
    for (int stop = 1; stop <= stops; ++stop) {
        const auto pressed = Clock::now();
        if (write(master, " ", 1) != 1) return 4;
        if (!wait_for_prompts(master, shown, static_cast<std::size_t>(stop) + 1)) return 5;
        total += seconds_since(pressed);
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    std::printf("%.1f\n", total / stops * 1e6); // microseconds
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "stream") == 0) return stream(argv[2], argv + 3);
    if (argc == 4 && std::strcmp(argv[1], "continuous") == 0) return continuous(argv[2], argv + 3);
    if (argc == 5 && std::strcmp(argv[1], "keys") == 0)
        return keys(argv[2], argv + 3, std::atoi(argv[4]));
    std::fprintf(stderr, "usage: terminal_bench stream FILE PROGRAM...\n"
                         "       terminal_bench continuous FILE PAGER\n"
                         "       terminal_bench keys FILE PAGER STOPS\n");
    return 2;
}
