#include "console/terminal.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace lumvark::terminal {

namespace {

int keyboard = -1;
termios settings_found;          // as the terminal was before key mode; written only outside it
bool keys_only_at_stops = false; // standard input reads the keyboard's own terminal

// Read by the signal handlers. `in_key_mode` is set before key mode is entered and cleared
// only after it is left, so that a signal in between restores once too often, never too
// seldom. `key_mode_wanted` says whether continuing after a stop takes key mode again.
volatile std::sig_atomic_t in_key_mode = 0;
volatile std::sig_atomic_t key_mode_wanted = 0;

// Every signal whose default action ends the process, where the system has it.
constexpr int ending_signals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGSEGV, SIGUSR1,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};

bool in_foreground() {
    return tcgetpgrp(keyboard) == getpgrp();
}

void set_attributes(const termios& settings) {
    while (tcsetattr(keyboard, TCSANOW, &settings) != 0 && errno == EINTR) {
    }
}

void set_key_mode() {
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
}

// Takes the settings as found and enters key mode, but only while the terminal is ours:
// in the background the settings are whatever the shell holds the terminal in, and setting
// them would change its mode under it. Async-signal-safe.
void enter_key_mode() {
    if (in_key_mode || !in_foreground()) return;
    if (tcgetattr(keyboard, &settings_found) != 0) return;
    in_key_mode = 1;
    set_key_mode();
}

// Async-signal-safe. A terminal that another group owns now is left as that group has it.
void leave_key_mode() {
    if (!in_key_mode) return;
    if (in_foreground()) set_attributes(settings_found);
    in_key_mode = 0;
}

// Everything our handlers could interrupt, held off while the main flow changes modes.
// SIGTTIN and SIGTTOU stay open: they are what stops a background process that touches the
// terminal, instead of letting it through.
sigset_t handled_signals() {
    sigset_t set;
    sigfillset(&set);
    sigdelset(&set, SIGTTIN);
    sigdelset(&set, SIGTTOU);
    return set;
}

class SignalsHeld {
  public:
    SignalsHeld() {
        sigset_t held = handled_signals();
        sigprocmask(SIG_BLOCK, &held, &before_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

  private:
    sigset_t before_;
};

void set_handler(int signal_number, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    action.sa_mask = handled_signals();
    sigaction(signal_number, &action, nullptr);
}

// Restores the terminal, then lets the signal do what it would have done without us: it
// stays pending while the handler runs and strikes by its default action as it returns.
void on_ending_signal(int signal_number) {
    int saved_errno = errno;
    leave_key_mode();
    set_handler(signal_number, SIG_DFL, 0);
    raise(signal_number);
    errno = saved_errno;
}

// Ctrl-Z: the terminal as found for whoever takes it while we are stopped.
void on_stop_signal(int signal_number) {
    int saved_errno = errno;
    leave_key_mode();
    set_handler(signal_number, SIG_DFL, 0);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, signal_number);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(signal_number); // stops here; SIGCONT's handler runs once this one returns
    set_handler(signal_number, on_stop_signal, SA_RESTART);
    // Not stopped at all, as happens to an orphaned process group: go on as before.
    if (key_mode_wanted) enter_key_mode();
    errno = saved_errno;
}

// Going on after a stop, in the foreground (`fg`) or the background (`bg`). In the
// foreground, key mode is taken again, from the settings as they are now, since the shell
// may have changed them while we were stopped. In the background the terminal is left
// alone; reading a key there stops us with SIGTTIN, and the `fg` that follows comes here.
void on_continue(int) {
    int saved_errno = errno;
    if (!in_foreground()) {
        in_key_mode = 0; // stopped in key mode (SIGSTOP): the terminal is the shell's now
    } else if (in_key_mode) {
        set_key_mode(); // stopped in key mode: the shell may have set its own settings
    } else if (key_mode_wanted) {
        enter_key_mode();
    }
    errno = saved_errno;
}

// A signal that whoever started us set to be ignored stays ignored.
void handle_unless_ignored(int signal_number, void (*handler)(int), int flags) {
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) != 0) return;
    if (current.sa_handler == SIG_IGN) return;
    set_handler(signal_number, handler, flags);
}

// Standard input reads from the keyboard's terminal, our controlling terminal: only that
// terminal tells its foreground group to us.
bool input_is_keyboard() {
    return tcgetpgrp(0) != -1;
}

// Opens the terminal on a descriptor of 3 or above: when standard input, output or error
// is closed, the terminal must not take its place and become the text or receive it.
int open_keyboard() {
    int opened = open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (opened < 0 || opened > 2) return opened;
    int moved = fcntl(opened, F_DUPFD_CLOEXEC, 3);
    close(opened);
    return moved;
}

} // namespace

int take_keyboard() {
    keyboard = open_keyboard();
    if (keyboard < 0) return -1;
    if (!isatty(keyboard)) {
        close(keyboard);
        keyboard = -1;
        return -1;
    }
    keys_only_at_stops = input_is_keyboard();
    // Handlers first, so that no signal can end us between key mode and its undoing.
    for (int signal_number : ending_signals)
        handle_unless_ignored(signal_number, on_ending_signal, 0);
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number)
        handle_unless_ignored(signal_number, on_ending_signal, 0);
    handle_unless_ignored(SIGTSTP, on_stop_signal, SA_RESTART);
    // No SA_RESTART: a read or write that a continue interrupts comes back with EINTR and is
    // issued again by the streams' own retry, the one place where that is done, so that
    // place is exercised by every stop and continue rather than never.
    handle_unless_ignored(SIGCONT, on_continue, 0);
    if (!keys_only_at_stops) {
        SignalsHeld held;
        key_mode_wanted = 1;
        enter_key_mode();
    }
    return keyboard;
}

void begin_key() {
    if (keyboard < 0) return;
    SignalsHeld held;
    key_mode_wanted = 1;
    enter_key_mode();
}

void end_key() {
    if (keyboard < 0 || !keys_only_at_stops) return;
    SignalsHeld held;
    key_mode_wanted = 0;
    leave_key_mode();
}

void give_back_keyboard() {
    if (keyboard < 0) return;
    SignalsHeld held;
    key_mode_wanted = 0;
    leave_key_mode();
    close(keyboard);
    keyboard = -1;
}

} // namespace lumvark::terminal
