#include "session.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace lumvark::e2e {

namespace {

constexpr auto deadline_length = std::chrono::seconds(120);

std::chrono::steady_clock::time_point deadline() {
    return std::chrono::steady_clock::now() + deadline_length;
}
bool past(std::chrono::steady_clock::time_point when) {
    return std::chrono::steady_clock::now() > when;
}

// Reads what `fd` has now; false once it has nothing more to give.
bool read_available(int fd, std::string& into) {
    char buffer[65536];
    for (;;) {
        ssize_t count = read(fd, buffer, sizeof buffer);
        if (count > 0) {
            into.append(buffer, static_cast<std::size_t>(count));
            continue;
        }
        if (count < 0 && (errno == EAGAIN || errno == EINTR)) return true;
        return false; // end of file, or EIO once the terminal's last user has gone
    }
}

void set_nonblocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// A pipe between the test and the program: the program's end, and ours, set not to wait.
struct Pipe {
    int program;
    int ours;
};

Pipe open_pipe(bool program_reads) {
    int ends[2];
    if (pipe(ends) != 0) std::abort();
    Pipe opened = program_reads ? Pipe{ends[0], ends[1]} : Pipe{ends[1], ends[0]};
    set_nonblocking(opened.ours);
    return opened;
}

[[noreturn]] void start_program(const Options& options) {
    // LUMVARK_WRAPPER, such as "valgrind -q --error-exitcode=99", runs the program under a tool.
    const char* wrapper = std::getenv("LUMVARK_WRAPPER");
    std::istringstream words(wrapper ? wrapper : "");
    std::vector<std::string> command;
    for (std::string word; words >> word;)
        command.push_back(word);
    command.push_back(options.binary);
    std::vector<char*> arguments;
    for (std::string& word : command)
        arguments.push_back(word.data());
    arguments.push_back(nullptr);
    execvp(arguments[0], arguments.data());
    _exit(127);
}

// What a shell does for a job in the foreground: its own process group, the terminal handed
// to it, a report when it stops, and on request the terminal back and SIGCONT. The shell
// ends as the program ends, so that waiting for it is waiting for the program.
[[noreturn]] void run_as_shell(const Options& options, int terminal, int report, int control) {
    int ready[2];
    if (pipe(ready) != 0) _exit(125);
    pid_t program = fork();
    if (program == 0) {
        setpgid(0, 0);
        char byte;
        if (read(ready[0], &byte, 1) != 1) _exit(126); // in the foreground now
        close(report);
        close(control);
        start_program(options);
    }
    setpgid(program, program);
    signal(SIGTTOU, SIG_IGN); // a shell may hand the terminal on from the background
    tcsetpgrp(terminal, program);
    if (write(ready[1], "g", 1) != 1 || write(report, &program, sizeof program) != sizeof program)
        _exit(125);
    for (;;) {
        int status = 0;
        if (waitpid(program, &status, WUNTRACED) != program) _exit(125);
        if (WIFSTOPPED(status)) {
            tcsetpgrp(terminal, getpgrp());
            char byte = 'S';
            if (write(report, &byte, 1) != 1 || read(control, &byte, 1) != 1) _exit(125);
            if (byte == 'f') tcsetpgrp(terminal, program); // `fg`; `bg` keeps the terminal
            kill(-program, SIGCONT);
            continue;
        }
        if (WIFSIGNALED(status)) {
            signal(WTERMSIG(status), SIG_DFL);
            kill(getpid(), WTERMSIG(status));
        }
        _exit(WEXITSTATUS(status));
    }
}

[[noreturn]] void start_child(const Options& options, int slave, int input, int output, int error,
                              int go, int report, int control) {
    setsid();
    if (options.controlling_terminal) ioctl(slave, TIOCSCTTY, 0);
    char byte;
    if (read(go, &byte, 1) != 1) _exit(126); // the terminal is ready, with any keys typed
    dup2(error, 2);
    if (input >= 0)
        dup2(input, 0);
    else
        close(0);
    if (output >= 0)
        dup2(output, 1);
    else
        close(1);
    signal(SIGPIPE, options.sigpipe_ignored ? SIG_IGN : SIG_DFL);
    rlimit no_core{0, 0}; // tests end it by signals that would leave cores behind
    setrlimit(RLIMIT_CORE, &no_core);
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != slave && fd != report && fd != control) close(fd);
    if (options.job_control) run_as_shell(options, slave, report, control);
    close(slave);
    start_program(options);
}

} // namespace

Session::Session(Options options) : options_(std::move(options)) {
    int slave = -1;
    winsize size{24, 80, 0, 0};
    if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) std::abort();
    set_nonblocking(master_);

    int child_input = -1;
    if (options_.input == Input::pipe) {
        Pipe input = open_pipe(true);
        child_input = input.program;
        input_ = input.ours;
        if (options_.nonblocking_input) set_nonblocking(child_input);
    } else if (options_.input == Input::file) {
        child_input = open(options_.input_file.c_str(), O_RDONLY);
        if (child_input < 0) std::abort();
        input_file_ = dup(child_input);
    } else if (options_.input == Input::terminal) {
        child_input = slave;
    }

    int child_output = slave;
    if (options_.output == Output::pipe) {
        Pipe output = open_pipe(false);
        child_output = output.program;
        output_ = output.ours;
    } else if (options_.output == Output::file) {
        char path[] = "/tmp/lumvark-output-XXXXXX";
        child_output = mkstemp(path);
        if (child_output < 0) std::abort();
        output_path_ = path;
    } else if (options_.output == Output::named) {
        child_output = open(options_.output_file.c_str(), O_WRONLY);
        if (child_output < 0) std::abort();
    } else if (options_.output == Output::closed) {
        child_output = -1;
    }
    char error_path[] = "/tmp/lumvark-errors-XXXXXX";
    int child_error = mkstemp(error_path);
    if (child_error < 0) std::abort();
    error_path_ = error_path;

    int go[2], report[2], control[2];
    if (pipe(go) != 0 || pipe(report) != 0 || pipe(control) != 0) std::abort();
    pid_ = waited_ = fork();
    if (pid_ < 0) std::abort();
    if (pid_ == 0)
        start_child(options_, slave, child_input, child_output, child_error, go[0], report[1],
                    control[0]);

    close(go[0]);
    close(report[1]);
    close(control[0]);
    from_shell_ = report[0];
    to_shell_ = control[1];
    if (!options_.typed_before_start.empty()) {
        type(options_.typed_before_start);
        for (int i = 0; i < 5; ++i)
            pump(10); // the terminal echoes them: it is not in key mode yet
    }
    if (write(go[1], "g", 1) != 1) std::abort();
    close(go[1]);
    close(slave);
    if (options_.job_control && read(from_shell_, &pid_, sizeof pid_) != sizeof pid_) std::abort();
    if (child_input >= 0 && child_input != slave) close(child_input);
    if (child_output >= 0 && child_output != slave) close(child_output);
    close(child_error);
}

Session::~Session() {
    if (!exited_ && waited_ > 0) {
        kill(pid_, SIGKILL);
        kill(waited_, SIGKILL);
        waitpid(waited_, nullptr, 0);
    }
    for (int fd : {master_, input_, output_, from_shell_, to_shell_, input_file_})
        if (fd >= 0) close(fd);
    if (!output_path_.empty()) unlink(output_path_.c_str());
    unlink(error_path_.c_str());
}

void Session::pump(int timeout_ms) {
    pollfd entries[2];
    nfds_t count = 0;
    if (terminal_open_) entries[count++] = {master_, POLLIN, 0};
    if (output_ >= 0) entries[count++] = {output_, POLLIN, 0};
    if (count == 0) {
        usleep(static_cast<useconds_t>(timeout_ms) * 1000);
        return;
    }
    poll(entries, count, timeout_ms);
    // Nobody may hold the terminal for a moment, as when the program, started with its output
    // closed, has not opened it yet: it has gone for good only once the program has ended.
    if (terminal_open_ && !read_available(master_, terminal_) && !running()) {
        read_available(master_, terminal_);
        terminal_open_ = false;
    }
    if (output_ >= 0 && !read_available(output_, piped_)) {
        close(output_);
        output_ = -1;
    }
}

bool Session::feed(std::string_view bytes) {
    auto until = deadline();
    while (!bytes.empty() && !past(until)) {
        ssize_t count = write(input_, bytes.data(), bytes.size());
        if (count > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(count));
            continue;
        }
        if (count < 0 && errno == EPIPE) return false;
        pump(5);
    }
    return bytes.empty();
}

void Session::close_input() {
    if (input_ >= 0) close(input_);
    input_ = -1;
}

void Session::close_output() {
    if (output_ >= 0) close(output_);
    output_ = -1;
}

bool Session::running() {
    if (exited_) return false;
    if (waitpid(waited_, &status_, WNOHANG) == waited_) exited_ = true;
    return !exited_;
}

bool Session::blocked_reading(bool keyboard) {
    std::ifstream syscall_file("/proc/" + std::to_string(pid_) + "/syscall");
    long number = -1;
    std::string fd_text;
    if (!(syscall_file >> number >> fd_text) || number != SYS_read) return false;
    long fd = std::strtol(fd_text.c_str(), nullptr, 16);
    if (!keyboard) return fd == 0;
    if (fd == 0 && options_.input == Input::terminal) return false; // the text, not a key
    char target[256] = {};
    std::string link = "/proc/" + std::to_string(pid_) + "/fd/" + std::to_string(fd);
    if (readlink(link.c_str(), target, sizeof target - 1) < 0) return false;
    return std::strncmp(target, "/dev/tty", 8) == 0 || std::strncmp(target, "/dev/pts/", 9) == 0;
}

long Session::reads_done() {
    std::ifstream io("/proc/" + std::to_string(pid_) + "/io");
    for (std::string field; io >> field;) {
        long value = 0;
        io >> value;
        if (field == "syscr:") return value;
    }
    return -1;
}

bool Session::wait_for_key_read() {
    auto until = deadline();
    while (!past(until) && running()) {
        // Still in the read that the last key typed will end: not yet the next stop.
        if (reads_when_typed_ >= 0 && reads_done() <= reads_when_typed_) {
            pump(2);
            continue;
        }
        if (blocked_reading(true)) {
            pump(20); // what the program wrote before it waited, still on its way
            pump(20);
            return true;
        }
        pump(2);
    }
    return false;
}

bool Session::wait_for_input_read() {
    auto until = deadline();
    while (!past(until) && running()) {
        if (blocked_reading(false)) return true;
        pump(2);
    }
    return false;
}

void Session::type(std::string_view keys) {
    reads_when_typed_ = reads_done();
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) std::abort();
}

bool Session::wait_until_stopped() {
    auto until = deadline();
    while (!past(until)) {
        pollfd entry{from_shell_, POLLIN, 0};
        if (poll(&entry, 1, 5) == 1) {
            char byte = 0;
            return read(from_shell_, &byte, 1) == 1 && byte == 'S';
        }
        pump(0);
    }
    return false;
}

void Session::continue_in_foreground() {
    reads_when_typed_ = -1; // the read that the stop interrupted goes on; it did not end
    if (write(to_shell_, "f", 1) != 1) std::abort();
}

void Session::continue_in_background() {
    reads_when_typed_ = -1;
    if (write(to_shell_, "b", 1) != 1) std::abort();
}

void Session::set_terminal_settings(const termios& settings) {
    tcsetattr(master_, TCSANOW, &settings);
}

bool Session::wait_until_terminal_shows(std::string_view expected) {
    auto until = deadline();
    while (terminal_ != expected && !past(until))
        pump(5);
    return terminal_ == expected;
}

int Session::wait() {
    auto until = deadline();
    while (running()) {
        if (past(until)) return -1;
        pump(5);
    }
    // Whatever is still on its way from the terminal and the pipe.
    for (auto drain_until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
         (terminal_open_ || output_ >= 0) && !past(drain_until);)
        pump(20);
    return status_;
}

std::string Session::output() {
    if (options_.output == Output::pipe) return piped_;
    if (options_.output == Output::terminal) return terminal_;
    std::ifstream file(output_path_, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

std::string Session::errors() {
    std::ifstream file(error_path_, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

long Session::input_position() const {
    return input_file_ < 0 ? -1 : static_cast<long>(lseek(input_file_, 0, SEEK_CUR));
}

termios Session::terminal_settings() const {
    termios settings{};
    tcgetattr(master_, &settings);
    return settings;
}

std::string on_terminal(std::string_view text) {
    std::string shown;
    for (char c : text) {
        if (c == '\n') shown += '\r';
        shown += c;
    }
    return shown;
}

bool same_settings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

} // namespace lumvark::e2e
