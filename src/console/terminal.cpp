#include "console/terminal.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace lumvark::terminal {

namespace {

int keyboard = -1;
termios settings_found;                     // as the terminal was before key mode
volatile std::sig_atomic_t in_key_mode = 0; // read by the signal handlers

constexpr int ending_signals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE};

void set_attributes(const termios& settings) {
    while (tcsetattr(keyboard, TCSANOW, &settings) != 0 && errno == EINTR) {
    }
}

void enter_key_mode() {
    termios keys = settings_found;
    // No echo: a key answers a prompt, it is not text to show.
    // No canonical lines: a key counts when pressed, not after Enter.
    // No IEXTEN: Ctrl-V and Ctrl-O arrive as keys instead of being kept by the driver.
    // ISIG stays on: Ctrl-C, Ctrl-\ and Ctrl-Z keep raising their signals.
    keys.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
    // Enter arrives as CR (13): no CR to LF translation, and no CR dropped.
    keys.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
    // A read returns each byte as it comes, however long that takes.
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    // TCSANOW rather than TCSAFLUSH: keys typed ahead are answers to the coming stops.
    // Output flags are left alone: the terminal still turns LF into CR LF on its own.
    set_attributes(keys);
    in_key_mode = 1;
}

void leave_key_mode() {
    if (!in_key_mode) return;
    in_key_mode = 0;
    set_attributes(settings_found); // tcsetattr is async-signal-safe
}

void set_handler(int signal_number, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigfillset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

// Restores the terminal, then lets the signal do what it would have done without us.
void on_ending_signal(int signal_number) {
    int saved_errno = errno;
    leave_key_mode();
    set_handler(signal_number, SIG_DFL, 0);
    raise(signal_number); // delivered, with its default action, as the handler returns
    errno = saved_errno;
}

void on_stop_signal(int signal_number) {
    int saved_errno = errno;
    bool was_in_key_mode = in_key_mode != 0;
    leave_key_mode();
    set_handler(signal_number, SIG_DFL, 0);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, signal_number);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(signal_number); // stops here until SIGCONT
    set_handler(signal_number, on_stop_signal, SA_RESTART);
    // The shell may have changed the settings while we were stopped: take them as found.
    if (was_in_key_mode && tcgetattr(keyboard, &settings_found) == 0) enter_key_mode();
    errno = saved_errno;
}

// A signal that whoever started us set to be ignored stays ignored.
void handle_unless_ignored(int signal_number, void (*handler)(int), int flags) {
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) != 0) return;
    if (current.sa_handler == SIG_IGN) return;
    set_handler(signal_number, handler, flags);
}

} // namespace

int take_keyboard() {
    keyboard = open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (keyboard < 0) return -1;
    if (tcgetattr(keyboard, &settings_found) != 0) {
        close(keyboard);
        keyboard = -1;
        return -1;
    }
    // Handlers first, so that no signal can end us between key mode and its undoing.
    for (int signal_number : ending_signals)
        handle_unless_ignored(signal_number, on_ending_signal, 0);
    handle_unless_ignored(SIGTSTP, on_stop_signal, SA_RESTART);
    enter_key_mode();
    return keyboard;
}

void give_back_keyboard() {
    leave_key_mode();
}

} // namespace lumvark::terminal
