#include "session.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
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
    std::string wrapped = std::string(wrapper ? wrapper : "") + " " + options.binary;
    std::istringstream words(wrapped);
    std::vector<std::string> command;
    if (!options.shell_command.empty()) {
        setenv("LUMVARK", wrapped.c_str(), 1);
        command = {"/bin/sh", "-c", options.shell_command};
    } else {
        for (std::string word; words >> word;)
            command.push_back(word);
    }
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
    // Every signal at its default and none held, however the tests were started: a shell
    // without job control starts its background commands with SIGINT and SIGQUIT ignored.
    for (int signal_number = 1; signal_number < NSIG; ++signal_number)
        if (signal_number != SIGKILL && signal_number != SIGSTOP) signal(signal_number, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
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
    winsize size{24, options_.columns, 0, 0};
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
    if (options_.output == Output::packets) {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends) != 0) std::abort();
        child_output = ends[0];
        output_ = ends[1];
        set_nonblocking(output_);
    } else if (options_.output == Output::pipe) {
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
        // The terminal echoes them: they have arrived, and it is not in key mode yet.
        if (!wait_until_terminal_shows(options_.typed_before_start)) std::abort();
    }
    settings_at_start_ = terminal_settings();
    if (write(go[1], "g", 1) != 1) std::abort();
    close(go[1]);
    close(slave);
    if (options_.job_control && read(from_shell_, &pid_, sizeof pid_) != sizeof pid_) std::abort();
    key_reader_ = pid_;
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
    if (output_ >= 0 && options_.output == Output::packets) {
        if (!read_packets()) {
            close(output_);
            output_ = -1;
        }
    } else if (output_ >= 0 && !read_available(output_, piped_)) {
        close(output_);
        output_ = -1;
    }
}

// Each write of the program arrives as a packet of its own; false once it has ended.
bool Session::read_packets() {
    char packet[1 << 16];
    for (;;) {
        ssize_t count = recv(output_, packet, sizeof packet, 0);
        if (count > 0) {
            piped_.append(packet, static_cast<std::size_t>(count));
            write_sizes_.push_back(static_cast<std::size_t>(count));
            continue;
        }
        return count < 0 && (errno == EAGAIN || errno == EINTR);
    }
}

// Whatever the program wrote before now: a read of the terminal first lets through what its
// driver still has on the way.
void Session::drain() {
    pump(0);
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

namespace {

// What a process is blocked in: a system call, and its first argument.
struct BlockedCall {
    long number = -1;
    unsigned long first = 0;
    unsigned long second = 0;
    unsigned long third = 0;
};

BlockedCall blocked_call(pid_t pid) {
    std::ifstream syscall_file("/proc/" + std::to_string(pid) + "/syscall");
    BlockedCall call;
    std::string first, second, third;
    if (!(syscall_file >> call.number >> first >> second >> third)) return {};
    call.first = std::stoul(first, nullptr, 16);
    call.second = std::stoul(second, nullptr, 16);
    call.third = std::stoul(third, nullptr, 16);
    return call;
}

// The handle of a poll without a time limit on one handle, read from the process's memory.
int polled_handle(pid_t pid, const BlockedCall& call) {
    if (call.number != SYS_poll || static_cast<int>(call.third) != -1) return -1;
    int fd = open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY);
    pollfd entry{-1, 0, 0};
    if (fd >= 0 && pread(fd, &entry, sizeof entry, static_cast<off_t>(call.first)) < 0)
        entry.fd = -1;
    if (fd >= 0) close(fd);
    return entry.fd;
}

bool is_terminal(pid_t pid, long fd) {
    char target[256] = {};
    std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
    if (readlink(link.c_str(), target, sizeof target - 1) < 0) return false;
    return std::strncmp(target, "/dev/tty", 8) == 0 || std::strncmp(target, "/dev/pts/", 9) == 0;
}

long reads_of(pid_t pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    for (std::string field; io >> field;) {
        long value = 0;
        io >> value;
        if (field == "syscr:") return value;
    }
    return -1;
}

// The processes of a session: the program, its shell, the programs of a pipeline.
std::vector<pid_t> processes_of_session(pid_t session) {
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return found;
    while (dirent* entry = readdir(proc)) {
        pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0) continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        std::size_t after_name = line.rfind(')');
        if (after_name == std::string::npos) continue;
        std::istringstream fields(line.substr(after_name + 2));
        std::string state;
        long parent = 0, group = 0, sid = 0;
        if (fields >> state >> parent >> group >> sid && sid == session && state != "Z")
            found.push_back(pid);
    }
    closedir(proc);
    return found;
}

// Asleep in a call, not stopped in it: a stopped process that is continued must first run
// its handlers before it waits again.
bool asleep(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::size_t after_name = line.rfind(')');
    return after_name != std::string::npos && line.size() > after_name + 2 &&
           line[after_name + 2] == 'S';
}

// Waiting for a lock, as a pager waits for its turn at a terminal that another one holds.
bool waiting_for_lock(pid_t pid) {
    if (!asleep(pid)) return false;
    BlockedCall call = blocked_call(pid);
    return call.number == SYS_fcntl && call.second == F_SETLKW;
}

} // namespace

bool Session::blocked_reading(pid_t pid, bool keyboard) {
    if (!asleep(pid)) return false;
    BlockedCall call = blocked_call(pid);
    long fd = call.number == SYS_read ? static_cast<long>(call.first) : polled_handle(pid, call);
    if (fd < 0) return false;
    if (!keyboard) return fd == 0;
    if (call.number != SYS_read) return false;
    if (fd == 0 && options_.input == Input::terminal) return false; // the text, not a key
    return is_terminal(pid, fd);
}

long Session::reads_done() {
    return reads_of(key_reader_);
}

bool Session::any_blocked_reading_a_key(int waiting_their_turn) {
    if (options_.shell_command.empty()) {
        key_reader_ = pid_;
        return blocked_reading(pid_, true);
    }
    pid_t reader = -1;
    int waiting = 0;
    for (pid_t pid : processes_of_session(waited_)) {
        if (pid == waited_) continue;
        if (blocked_reading(pid, true))
            reader = pid;
        else if (waiting_for_lock(pid))
            ++waiting;
    }
    if (reader < 0 || (waiting_their_turn >= 0 && waiting != waiting_their_turn)) return false;
    key_reader_ = reader;
    return true;
}

bool Session::wait_for_key_read(int waiting_their_turn) {
    auto until = deadline();
    while (!past(until) && running()) {
        // Still in the read that the last key typed will end: not yet the next stop.
        if (reads_when_typed_ >= 0) {
            long reads = reads_done();
            if (reads >= 0 && reads <= reads_when_typed_) {
                pump(2);
                continue;
            }
            reads_when_typed_ = -1;
        }
        if (any_blocked_reading_a_key(waiting_their_turn)) {
            drain();
            return true;
        }
        pump(2);
    }
    return false;
}

bool Session::wait_for_input_read() {
    auto until = deadline();
    while (!past(until) && running()) {
        if (options_.shell_command.empty() ? blocked_reading(pid_, false)
                                           : any_blocked_reading_input())
            return true;
        pump(2);
    }
    return false;
}

bool Session::any_blocked_reading_input() {
    for (pid_t pid : processes_of_session(waited_)) {
        if (pid != waited_ && blocked_reading(pid, false)) return true;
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

bool Session::wait_until_output_holds(std::size_t size) {
    auto until = deadline();
    while (output().size() < size && !past(until))
        pump(5);
    return output().size() >= size;
}

bool Session::wait_until_key_mode(bool wanted) {
    auto until = deadline();
    while (!past(until)) {
        bool key_mode = (terminal_settings().c_lflag & ICANON) == 0;
        if (key_mode == wanted) return true;
        pump(2);
    }
    return false;
}

int Session::wait() {
    auto until = deadline();
    while (running()) {
        if (past(until)) return -1;
        pump(5);
    }
    // Whatever is still on its way: the terminal and the pipe close once every process that
    // held them has ended.
    while ((terminal_open_ || output_ >= 0) && !past(until))
        pump(5);
    return status_;
}

std::string Session::output() {
    if (options_.output == Output::pipe || options_.output == Output::packets) return piped_;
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
