#include "wine_run.hpp"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lumvark::wine {

namespace {

// Long enough for wine on a loaded machine; a program that takes longer has hung.
constexpr auto deadline_length = std::chrono::seconds(180);

std::string from_environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        throw std::runtime_error(std::string(name) + " names no program: run these under ctest");
    return value;
}

// The programs get SIGPIPE's default, which run() sets aside for itself.
[[noreturn]] void exec(const std::vector<std::string>& command) {
    std::signal(SIGPIPE, SIG_DFL);
    std::vector<char*> arguments;
    for (const std::string& argument : command)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    execvp(arguments[0], arguments.data());
    _exit(127);
}

// One read of the output pipe, which is set not to wait: how many bytes it took, 0 when the
// pipe is empty for now, -1 once the program's end is closed.
ssize_t take_output(int fd, std::string& into) {
    char buffer[65536];
    ssize_t count = read(fd, buffer, sizeof buffer);
    if (count > 0) into.append(buffer, static_cast<std::size_t>(count));
    if (count < 0) return errno == EAGAIN || errno == EINTR ? 0 : -1;
    return count == 0 ? -1 : count;
}

int open_or_fail(const std::string& path, int flags) {
    int fd = open(path.c_str(), flags | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot open " + path);
    return fd;
}

// Feeds the input pipe piece by piece: a piece goes in only once the pipe is empty, that is,
// once the program's reads have taken all of the piece before.
class Feeder {
  public:
    Feeder(const std::vector<std::string>& pieces, int fd) : pieces_(pieces), fd_(fd) {
        fcntl(fd_, F_SETFL, O_NONBLOCK);
        close_if_done();
    }
    ~Feeder() { close_pipe(); }
    Feeder(const Feeder&) = delete;
    Feeder& operator=(const Feeder&) = delete;

    // The descriptor to wait on for room, or -1 while nothing is to be written now.
    int waiting_for_room() const { return fd_ >= 0 && offset_ > 0 ? fd_ : -1; }

    void feed() {
        if (fd_ < 0) return;
        if (offset_ == 0 && piece_ > 0 && !pipe_empty()) return;
        const std::string& piece = pieces_[piece_];
        ssize_t count = write(fd_, piece.data() + offset_, piece.size() - offset_);
        if (count < 0) {
            if (errno != EAGAIN) close_pipe(); // the reader has gone
            return;
        }
        offset_ += static_cast<std::size_t>(count);
        if (offset_ == piece.size()) {
            ++piece_;
            offset_ = 0;
            close_if_done();
        }
    }

  private:
    bool pipe_empty() const {
        int queued = 0;
        return ioctl(fd_, FIONREAD, &queued) == 0 && queued == 0;
    }
    void close_if_done() {
        if (piece_ == pieces_.size()) close_pipe();
    }
    void close_pipe() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

    const std::vector<std::string>& pieces_;
    int fd_;
    std::size_t piece_ = 0;
    std::size_t offset_ = 0;
};

} // namespace

std::string windows_program() {
    return from_environment("LUMVARK_EXE");
}
std::string launcher() {
    return from_environment("LUMVARK_LAUNCHER");
}
std::string linux_crlf_program() {
    return from_environment("LUMVARK_CRLF_PROGRAM");
}

std::string windows_path(const std::string& path) {
    return "Z:" + path; // wine's drive Z: is the root of the Linux file system
}

std::vector<std::string> under_wine(const std::string& windows_program) {
    return {"wine", windows_program};
}

Outcome run(const Run& run) {
    std::signal(SIGPIPE, SIG_IGN); // a feed whose reader has gone ends; the tests go on
    TempFolder folder;
    int input = -1, output = -1;
    int program_input[2] = {-1, -1}, program_output[2] = {-1, -1};
    if (run.input_through == Through::file) {
        std::string all;
        for (const std::string& piece : run.input)
            all += piece;
        program_input[0] = open_or_fail(folder.write("input", all), O_RDONLY);
    } else if (pipe2(program_input, O_CLOEXEC) == 0) {
        input = program_input[1];
    }
    if (!run.output_file.empty()) {
        program_output[1] = open_or_fail(run.output_file, O_WRONLY);
    } else if (run.output_through == Through::file) {
        program_output[1] = open_or_fail(folder.file("output"), O_WRONLY | O_CREAT | O_TRUNC);
    } else if (pipe2(program_output, O_CLOEXEC) == 0) {
        output = program_output[0];
        fcntl(output, F_SETFL, O_NONBLOCK);
    }
    int errors = open_or_fail(folder.file("errors"), O_WRONLY | O_CREAT | O_TRUNC);
    if (run.reader_gone && output >= 0) {
        close(output);
        output = -1;
    }

    pid_t pid = fork();
    if (pid == 0) {
        setsid(); // no terminal: neither program has a keyboard to ask
        dup2(program_input[0], 0);
        dup2(program_output[1], 1);
        dup2(errors, 2);
        exec(run.command);
    }
    close(program_input[0]);
    close(program_output[1]);
    close(errors);

    Outcome outcome;
    Feeder feeder(run.input, input);
    auto until = std::chrono::steady_clock::now() + deadline_length;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            status = -1;
            break;
        }
        pollfd entries[2] = {{output, POLLIN, 0}, {feeder.waiting_for_room(), POLLOUT, 0}};
        poll(entries, 2, 5);
        feeder.feed();
        if (output >= 0 && take_output(output, outcome.output) < 0) {
            close(output);
            output = -1;
        }
    }
    // What the program wrote before it ended; wine's services may hold the pipe open longer.
    while (output >= 0 && take_output(output, outcome.output) > 0) {
    }
    if (output >= 0) close(output);
    outcome.status = status;
    if (run.output_through == Through::file && run.output_file.empty())
        outcome.output = read_file(folder.file("output"));
    outcome.errors = read_file(folder.file("errors"));
    return outcome;
}

std::string output_of(const std::vector<std::string>& command) {
    int from_command[2];
    if (pipe2(from_command, O_CLOEXEC) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(from_command[1], 1);
        exec(command);
    }
    close(from_command[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t count; (count = read(from_command[0], buffer, sizeof buffer)) != 0;) {
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    close(from_command[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return text;
}

// Under the test run's scratch folder where it names one, whose leftovers it clears away
// should the tests be cut short.
TempFolder::TempFolder() {
    const char* scratch = std::getenv("LUMVARK_WINE_SCRATCH");
    std::string name = std::string(scratch != nullptr ? scratch : "/tmp") + "/lumvark-XXXXXX";
    if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("cannot make " + name);
    path_ = name;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::write(const std::string& name, const std::string& contents) const {
    std::ofstream(file(name), std::ios::binary) << contents;
    return file(name);
}

std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

} // namespace lumvark::wine
