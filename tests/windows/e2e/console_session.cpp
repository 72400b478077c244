/*
 * Runs a program under wine inside a private tmux server and lets a test type at it and read its
 * screen. The constructor starts the server with the launcher in its one pane, and later calls
 * reach that pane through tmux commands on the same socket. The waits poll until a condition holds
 * or the deadline passes, and those on the screen leave the rows they last saw for last_screen.
 * The end of the program is learnt from the report file, not from the screen.
 */
#include "console_session.hpp"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace lumvark::wine {

namespace {

constexpr auto deadline_length = std::chrono::seconds(120);
constexpr auto look_again = std::chrono::milliseconds(10);

// The condition is tried before the clock is read, so one that already holds returns at once and a
// late success still counts. The deadline is for a single wait, not for the session.
template <class Condition> bool wait_until(Condition condition) {
    auto until = std::chrono::steady_clock::now() + deadline_length;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(look_again);
    }
    return true;
}

// For a shell: nothing is special inside single quotes but the quote itself, so it's becomes
// 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The launcher takes Linux paths after "file:" and the like as wine's.
std::string handle_argument(const std::string& handle) {
    std::size_t colon = handle.find(':');
    if (colon == std::string::npos) return handle;
    // Only the first colon divides, and it stays with the prefix: file:/tmp/a becomes file: and
    // the wine form of /tmp/a.
    return handle.substr(0, colon + 1) + windows_path(handle.substr(colon + 1));
}

} // namespace

// Both paths come from folder_, which must stay declared before them in the class, as members are
// built in that order.
ConsoleSession::ConsoleSession(const Launch& launch)
    : socket_(folder_.file("tmux")), report_(folder_.file("report")) {
    // The pane stays once the launcher has ended, for its last screen to be read.
    std::string configuration = folder_.write("tmux.conf", "set -g remain-on-exit on\n");
    // UTF-8 on the terminal, so that wine's console reads é as the one character it is.
    std::string command =
        "exec env LANG=C.UTF-8 wine " + quoted(launcher()) + " " + quoted(windows_path(report_)) +
        " " + quoted(windows_path(windows_program())) + " " +
        quoted(handle_argument(launch.input)) + " " + quoted(handle_argument(launch.output)) + " " +
        quoted(handle_argument(launch.errors));
    output_of({"tmux", "-S", socket_, "-f", configuration, "new-session", "-d", "-x",
               std::to_string(launch.columns), "-y", std::to_string(launch.rows), command});
}

// The pane outlives its program, so the server has to be ended here, before folder_ with its
// socket is destroyed.
ConsoleSession::~ConsoleSession() {
    tmux({"kill-server"});
}

std::vector<std::string> ConsoleSession::tmux(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"tmux", "-S", socket_});
    std::istringstream text(output_of(arguments));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return lines;
}

// Without tmux's own note on a pane whose program has ended.
Screen ConsoleSession::screen() {
    Screen rows = tmux({"capture-pane", "-p"});
    std::erase_if(rows, [](const std::string& row) { return row.starts_with("Pane is dead"); });
    return rows;
}

bool ConsoleSession::wait_for(const std::function<bool(const Screen&)>& shows) {
    return wait_until([&] {
        // Stored before it is judged, so that after a timeout last_screen shows the very rows that
        // failed.
        last_screen_ = screen();
        return shows(last_screen_);
    });
}

std::string ConsoleSession::last_screen() const {
    std::string text = "the screen:\n";
    for (const std::string& row : last_screen_)
        text += "|" + row + "\n";
    return text;
}

bool ConsoleSession::wait_for_bottom(const std::vector<std::string>& rows) {
    return wait_for([&](const Screen& screen) { return bottom(screen, rows.size()) == rows; });
}

bool ConsoleSession::wait_until_console_reads() {
    std::vector<std::string> terminal = tmux({"display-message", "-p", "#{pane_tty}"});
    if (terminal.empty()) return false;
    return wait_until([&] {
        // O_NOCTTY keeps the pane's terminal from becoming the test's own controlling terminal. A
        // failed open counts as not ready and is tried again.
        int fd = open(terminal[0].c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        termios settings{};
        bool single_keys =
            fd >= 0 && tcgetattr(fd, &settings) == 0 && (settings.c_lflag & ICANON) == 0;
        if (fd >= 0) close(fd);
        return single_keys;
    });
}

void ConsoleSession::press(const std::string& key) {
    tmux({"send-keys", key});
}

void ConsoleSession::type(const std::string& text) {
    // With -l the text is not looked up as key names: Enter would be typed as five letters.
    tmux({"send-keys", "-l", text});
}

Report ConsoleSession::wait_for_end() {
    Report report;
    if (!wait_until([&] { return std::filesystem::exists(report_); })) return report;
    std::string text = read_file(report_);
    // All three numbers must be read for ended to be true; the modes are in hexadecimal.
    report.ended = std::sscanf(text.c_str(), "exit %lu mode before %lx mode after %lx",
                               &report.exit_code, &report.mode_before, &report.mode_after) == 3;
    return report;
}

std::vector<std::string> bottom(const Screen& screen, std::size_t count) {
    std::size_t end = screen.size();
    while (end > 0 && screen[end - 1].empty())
        --end;
    // With 7 rows left and a count of 3 this starts at row 4; a count above the rows left starts
    // at 0 instead of wrapping below it.
    std::size_t start = end > count ? end - count : 0;
    return {screen.begin() + static_cast<std::ptrdiff_t>(start),
            screen.begin() + static_cast<std::ptrdiff_t>(end)};
}

} // namespace lumvark::wine
