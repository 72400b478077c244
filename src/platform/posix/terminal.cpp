#include "platform/posix/terminal.hpp"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "platform/posix/system_call.hpp"
#include "platform/posix/terminal_device.hpp"

namespace lumvark::terminal {

namespace {

using posix::system_call;

// Sent by a pager that waits for the terminal to the one that holds it. Its default action
// is to do nothing, so that a process that is no pager takes no harm from it.
constexpr int terminal_wanted_signal = SIGURG;

int keyboard = -1;
int device = -1;                 // the terminal device, for the lock; -1 when it has none
termios settings_found;          // as the terminal was before key mode; written only outside it
bool keys_only_at_stops = false; // standard input reads the keyboard's own terminal

// Read by the signal handlers. `in_key_mode` is set before key mode is entered and cleared
// only after it is left, so that a signal in between restores once too often, never too
// seldom; it is only ever set while the lock is held. `key_mode_wanted` says whether
// continuing after a stop takes key mode again. `at_stop`: a key is awaited, and `erasure`
// (`erasure_size` bytes) erases its prompt from the screen.
volatile std::sig_atomic_t in_key_mode = 0;
volatile std::sig_atomic_t key_mode_wanted = 0;
volatile std::sig_atomic_t at_stop = 0;
volatile std::sig_atomic_t wanted_elsewhere = 0;
volatile std::sig_atomic_t continued_at_stop = 0;
const char* volatile erasure = nullptr;
volatile std::size_t erasure_size = 0;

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
    system_call([&] { return tcsetattr(keyboard, TCSANOW, &settings); });
}

// Two one-byte record locks on the device, which tell a waiter who holds them. Whoever
// holds `terminal_byte` has the terminal. `next_in_line_byte` is held by the one pager that
// waits for it next, and taken before the terminal always: a pager that has just let go
// cannot take the terminal back before the one that asked for it has had its turn.
// Async-signal-safe, as is everything below that the handlers call.
constexpr off_t terminal_byte = 0;
constexpr off_t next_in_line_byte = 1;

struct flock byte_range(off_t byte, short type) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = byte;
    range.l_len = 1;
    return range;
}

bool lock_byte(off_t byte, short type, int command) {
    struct flock range = byte_range(byte, type);
    return system_call([&] { return fcntl(device, command, &range); }).ok();
}

// The terminal, if it is free and nobody is next in line for it.
bool try_lock_terminal() {
    if (device < 0) return true; // no device to lock: as if alone on the terminal
    if (!lock_byte(next_in_line_byte, F_WRLCK, F_SETLK)) return false;
    const bool taken = lock_byte(terminal_byte, F_WRLCK, F_SETLK);
    lock_byte(next_in_line_byte, F_UNLCK, F_SETLK);
    return taken;
}

void unlock_terminal() {
    if (device >= 0) lock_byte(terminal_byte, F_UNLCK, F_SETLK);
}

pid_t terminal_holder() {
    struct flock range = byte_range(terminal_byte, F_WRLCK);
    if (!system_call([&] { return fcntl(device, F_GETLK, &range); }).ok()) return -1;
    return range.l_type == F_UNLCK ? 0 : range.l_pid;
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

// Takes the settings as found and enters key mode, with the lock already held; the lock is
// given up again if the settings cannot be had, so that it is held only in key mode.
void enter_key_mode() {
    if (in_key_mode) return;
    if (!system_call([] { return tcgetattr(keyboard, &settings_found); }).ok()) {
        unlock_terminal();
        return;
    }
    in_key_mode = 1;
    set_key_mode();
}

// A terminal that another group owns now is left as that group has it.
void leave_key_mode() {
    if (!in_key_mode) return;
    if (in_foreground()) set_attributes(settings_found);
    in_key_mode = 0;
}

// Key mode undone and the lock given up, for another pager or the shell to take.
void let_go() {
    leave_key_mode();
    unlock_terminal();
}

// Key mode, if the terminal is ours and free now: in the background the settings are
// whatever the shell holds the terminal in, and setting them would change its mode under it.
void take_key_mode_if_free() {
    if (in_key_mode || !in_foreground() || !try_lock_terminal()) return;
    wanted_elsewhere = 0;
    enter_key_mode();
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

// Only the handlers that change whose the terminal is: held while waiting for it, so that
// the wait can still be ended by Ctrl-C.
sigset_t turn_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigaddset(&set, SIGCONT);
    sigaddset(&set, terminal_wanted_signal);
    return set;
}

class SignalsHeld {
  public:
    explicit SignalsHeld(const sigset_t& held = handled_signals()) {
        sigprocmask(SIG_BLOCK, &held, &before_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

  private:
    sigset_t before_;
};

// Waits until the terminal is ours: first behind whoever is next in line, then, next in
// line ourselves, for the holder to let go, which it is asked to do at once, or once the key
// it waits for has come. Called with every handled signal held; the ending ones are let
// through while waiting.
void wait_for_terminal() {
    if (device < 0) return;
    sigset_t all_held, during_wait = turn_signals();
    sigprocmask(SIG_SETMASK, &during_wait, &all_held);
    lock_byte(next_in_line_byte, F_WRLCK, F_SETLKW);
    while (!lock_byte(terminal_byte, F_WRLCK, F_SETLK)) {
        pid_t holder = terminal_holder();
        if (holder > 0) kill(holder, terminal_wanted_signal);
        if (lock_byte(terminal_byte, F_WRLCK, F_SETLKW)) break;
        poll(nullptr, 0, 50); // the system refused to wait (no locks left): ask again soon
    }
    lock_byte(next_in_line_byte, F_UNLCK, F_SETLK);
    sigprocmask(SIG_SETMASK, &all_held, nullptr);
    wanted_elsewhere = 0;
}

void set_handler(int signal_number, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    action.sa_mask = handled_signals();
    sigaction(signal_number, &action, nullptr);
}

// The prompt of the stop taken off the screen, for whatever the terminal shows next: the
// shell writes its notices where the cursor stands. In the background the screen is not ours.
void erase_prompt() {
    const char* text = erasure;
    if (!at_stop || text == nullptr || !in_foreground()) return;
    const std::size_t size = erasure_size;
    system_call([&] { return ::write(STDOUT_FILENO, text, size); });
}

// Erases the prompt of the stop, restores the terminal, then lets the signal do what it
// would have done without us: it stays pending while the handler runs and strikes by its
// default action as it returns.
void on_ending_signal(int signal_number) {
    int saved_errno = errno;
    erase_prompt();
    leave_key_mode();
    set_handler(signal_number, SIG_DFL, 0);
    raise(signal_number);
    errno = saved_errno;
}

// Ctrl-Z: the prompt erased, the terminal as found, and free, for whoever takes it while we
// are stopped. No SA_RESTART: a key read it interrupts comes back, so that the prompt can be
// shown again.
void on_stop_signal(int signal_number) {
    int saved_errno = errno;
    erase_prompt();
    let_go();
    set_handler(signal_number, SIG_DFL, 0);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, signal_number);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(signal_number); // stops here; SIGCONT's handler runs once this one returns
    set_handler(signal_number, on_stop_signal, 0);
    // Not stopped at all, as happens to an orphaned process group: go on as before.
    if (key_mode_wanted) take_key_mode_if_free();
    errno = saved_errno;
}

// Going on after a stop, in the foreground (`fg`) or the background (`bg`). In the
// foreground, key mode is taken again, from the settings as they are now, since the shell
// may have changed them while we were stopped; a stop's prompt is to be shown again. In the
// background the terminal is left alone, and free; reading a key there stops us with
// SIGTTIN, and the `fg` that follows comes here.
void on_continue(int) {
    int saved_errno = errno;
    if (!in_foreground()) {
        in_key_mode = 0; // stopped in key mode (SIGSTOP): the terminal is the shell's now
        unlock_terminal();
    } else {
        if (in_key_mode)
            set_key_mode(); // stopped in key mode: the shell may have set its own settings
        else if (key_mode_wanted)
            take_key_mode_if_free();
        if (at_stop) continued_at_stop = 1;
    }
    errno = saved_errno;
}

// Another pager waits for the terminal: it is given up at once, unless a key is awaited now,
// in which case end_key() gives it up once the key has come.
void on_terminal_wanted(int) {
    int saved_errno = errno;
    wanted_elsewhere = 1;
    if (!at_stop) let_go();
    errno = saved_errno;
}

// A signal that whoever started us set to be ignored stays ignored.
void handle_unless_ignored(int signal_number, void (*handler)(int), int flags) {
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) != 0) return;
    if (current.sa_handler == SIG_IGN) return;
    set_handler(signal_number, handler, flags);
}

void install_handlers() {
    // Handlers first, so that no signal can end us between key mode and its undoing.
    for (int signal_number : ending_signals)
        handle_unless_ignored(signal_number, on_ending_signal, 0);
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number)
        handle_unless_ignored(signal_number, on_ending_signal, 0);
    handle_unless_ignored(SIGTSTP, on_stop_signal, 0);
    // No SA_RESTART: a read or write that a continue interrupts comes back with EINTR and is
    // issued again by the one retry of interrupted calls, which is thus exercised by every
    // stop and continue rather than never.
    handle_unless_ignored(SIGCONT, on_continue, 0);
    // Ours whatever it was: the turn-taking between pagers depends on it.
    set_handler(terminal_wanted_signal, on_terminal_wanted, 0);
}

} // namespace

bool input_is_keyboard() {
    // Only the controlling terminal tells its foreground group to us.
    return tcgetpgrp(STDIN_FILENO) != -1;
}

int take_keyboard() {
    keyboard = open_above_standard_handles("/dev/tty", O_RDWR);
    if (keyboard < 0) return -1;
    if (!isatty(keyboard)) {
        close(keyboard);
        keyboard = -1;
        return -1;
    }
    device = open_terminal_device(keyboard);
    keys_only_at_stops = input_is_keyboard();
    install_handlers();
    if (!keys_only_at_stops) {
        SignalsHeld held;
        key_mode_wanted = 1;
        take_key_mode_if_free(); // else at the first stop, once the other pager lets go
    }
    return keyboard;
}

void begin_key(const ShownPrompt& prompt) {
    if (keyboard < 0) return;
    SignalsHeld held;
    key_mode_wanted = 1;
    erasure = prompt.erasure_size != 0 ? prompt.erasure : nullptr;
    erasure_size = prompt.erasure_size;
    at_stop = 1;
    continued_at_stop = 0;
    if (in_key_mode || !in_foreground()) return; // in the background the read stops us
    wait_for_terminal();
    enter_key_mode();
}

void end_key() {
    if (keyboard < 0) return;
    SignalsHeld held;
    at_stop = 0;
    erasure = nullptr;
    continued_at_stop = 0;
    if (keys_only_at_stops) key_mode_wanted = 0;
    if (keys_only_at_stops || wanted_elsewhere) let_go();
}

bool take_continued_at_stop() {
    if (!continued_at_stop) return false;
    continued_at_stop = 0;
    return true;
}

bool holds_key_mode() {
    return in_key_mode != 0;
}

void give_back_keyboard() {
    if (keyboard < 0) return;
    SignalsHeld held;
    key_mode_wanted = 0;
    let_go();
    close(keyboard);
    keyboard = -1;
    if (device >= 0) close(device);
    device = -1;
}

} // namespace lumvark::terminal
