#include "platform/windows/console_keyboard.hpp"

#include "platform/windows/system_call.hpp"

namespace lumvark::console_keyboard {

namespace {

using win32::system_call;

// Shared with the handler of console events, which runs on a thread of its own.
SRWLOCK lock = SRWLOCK_INIT;
HANDLE keyboard = nullptr;
DWORD mode_found = 0;
bool in_key_mode = false;
bool keys_only_at_stops = false;
const char* erasure = nullptr; // of the prompt at a stop, while its key is awaited
DWORD erasure_size = 0;

class Locked {
  public:
    Locked() { AcquireSRWLockExclusive(&lock); }
    ~Locked() { ReleaseSRWLockExclusive(&lock); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

DWORD key_mode(DWORD found) {
    DWORD mode = found;
    // No line input: a key counts when pressed, not after Enter.
    // No echo: a key answers a prompt, it is not text to show.
    // No virtual terminal input: cursor keys come as key records, not as escape sequences.
    // No mouse or window records: they answer no stop, and mouse input would take the mouse
    // from selecting text.
    // Processed input is left as found: Ctrl-C and Ctrl-Break go on ending the program, and
    // the handler below gives the mode back first.
    mode &=
        ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT |
                            ENABLE_MOUSE_INPUT | ENABLE_WINDOW_INPUT);
    // Quick edit and insert mode change only together with ENABLE_EXTENDED_FLAGS, which is
    // passed on as found: they stay as the user has them.
    return mode;
}

// Takes the mode as found now and enters key mode, with the lock held.
void enter_key_mode() {
    if (in_key_mode) return;
    if (!system_call([] { return GetConsoleMode(keyboard, &mode_found); }).ok) return;
    in_key_mode = system_call([] { return SetConsoleMode(keyboard, key_mode(mode_found)); }).ok;
}

void leave_key_mode() {
    if (!in_key_mode) return;
    system_call([] { return SetConsoleMode(keyboard, mode_found); });
    in_key_mode = false;
}

// Ctrl-C, Ctrl-Break, the window closed, the session ending: the prompt of a stop is erased
// and the mode given back, then the system ends the program as it would have without us.
// The lock is kept, so that the main flow cannot take key mode again before the end.
BOOL WINAPI on_console_event(DWORD) {
    AcquireSRWLockExclusive(&lock);
    if (erasure != nullptr) {
        DWORD written = 0;
        system_call([&] {
            return WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), erasure, erasure_size, &written,
                             nullptr);
        });
    }
    leave_key_mode();
    return FALSE;
}

bool input_is_keyboard() {
    DWORD mode = 0;
    return system_call([&] { return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode); }).ok;
}

} // namespace

void* take_keyboard() {
    // Not inherited: a program we never start has no business with it.
    HANDLE opened =
        CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return nullptr;
    DWORD mode = 0;
    if (!system_call([&] { return GetConsoleMode(opened, &mode); }).ok) {
        CloseHandle(opened);
        return nullptr;
    }
    Locked locked;
    keyboard = opened;
    keys_only_at_stops = input_is_keyboard();
    // The handler first, so that nothing can end us between key mode and its undoing.
    system_call([] { return SetConsoleCtrlHandler(on_console_event, TRUE); });
    if (!keys_only_at_stops) enter_key_mode();
    return keyboard;
}

void begin_key(const ShownPrompt& prompt) {
    if (keyboard == nullptr) return;
    Locked locked;
    erasure = prompt.erasure_size != 0 ? prompt.erasure : nullptr;
    erasure_size = static_cast<DWORD>(prompt.erasure_size);
    enter_key_mode();
}

void end_key() {
    if (keyboard == nullptr) return;
    Locked locked;
    erasure = nullptr;
    if (keys_only_at_stops) leave_key_mode();
}

bool holds_key_mode() {
    Locked locked;
    return in_key_mode;
}

void give_back_keyboard() {
    if (keyboard == nullptr) return;
    Locked locked;
    leave_key_mode();
    system_call([] { return SetConsoleCtrlHandler(on_console_event, FALSE); });
    CloseHandle(keyboard);
    keyboard = nullptr;
}

} // namespace lumvark::console_keyboard
