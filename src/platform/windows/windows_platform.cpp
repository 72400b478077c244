#include "platform/windows/windows_platform.hpp"

#include <cstdio>
#include <type_traits>

#include "platform/key_codes.hpp"
#include "platform/windows/console_keyboard.hpp"
#include "platform/windows/system_call.hpp"

namespace lumvark {

namespace {

using win32::CallResult;
using win32::system_call;

static_assert(std::is_same_v<HANDLE, void*>, "handles are kept as the pointers they are");

constexpr char ctrl_z = 26;
// While input is drained, the pipe is looked at this often between waits for a key: a pipe
// cannot be waited for together with the keyboard.
constexpr DWORD pipe_look_ms = 20;
// A pipe set not to wait is looked at again after this, for its data or its room.
constexpr DWORD pipe_retry_ms = 1;
constexpr std::size_t largest_transfer = std::size_t{1} << 30;
constexpr std::size_t wide_message_size = 512;

bool valid(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

DWORD transfer_size(std::size_t size) {
    return static_cast<DWORD>(size < largest_transfer ? size : largest_transfer);
}

IoResult failed(DWORD error) {
    return {0, IoError::failed, static_cast<int>(error)};
}

IoResult write_failure(DWORD error) {
    // The reader of a pipe gone: ERROR_NO_DATA on Windows, ERROR_PIPE_NOT_CONNECTED under wine.
    bool gone =
        error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED;
    return gone ? IoResult{0, IoError::reader_gone, static_cast<int>(error)} : failed(error);
}

bool is_console_input(HANDLE handle) {
    DWORD mode = 0;
    return system_call([&] { return GetConsoleMode(handle, &mode); }).ok;
}

bool is_pipe(HANDLE handle) {
    return GetFileType(handle) == FILE_TYPE_PIPE;
}

KeyRecord key_record(const KEY_EVENT_RECORD& event) {
    return {event.bKeyDown != FALSE, event.wRepeatCount, event.wVirtualKeyCode,
            static_cast<char16_t>(event.uChar.UnicodeChar), event.dwControlKeyState};
}

// The console's code page where there is a console: the one it shows text in.
UINT message_code_page() {
    UINT console = GetConsoleOutputCP();
    return console != 0 ? console : CP_ACP;
}

} // namespace

WindowsPlatform::WindowsPlatform()
    : standard_{GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
                GetStdHandle(STD_ERROR_HANDLE)},
      input_is_console_(is_console_input(standard_[0])),
      keyboard_(console_keyboard::take_keyboard()) {}

WindowsPlatform::~WindowsPlatform() {
    release_keyboard();
}

void WindowsPlatform::release_keyboard() {
    if (keyboard_ == nullptr) return;
    console_keyboard::give_back_keyboard();
    keyboard_ = nullptr;
}

void* WindowsPlatform::system_handle(int handle) const {
    return handle >= 0 && handle < 3 ? standard_[handle] : nullptr;
}

IoResult WindowsPlatform::read(int handle, char* buffer, std::size_t size) {
    HANDLE from = system_handle(handle);
    const bool console = handle == 0 && input_is_console_;
    for (;;) {
        DWORD count = 0;
        SetLastError(NO_ERROR);
        CallResult result = system_call(
            [&] { return ReadFile(from, buffer, transfer_size(size), &count, nullptr); });
        if (result.ok) {
            // Ctrl-C returns a console read with nothing: an interruption, not the end.
            if (console && count == 0 && GetLastError() == ERROR_OPERATION_ABORTED) continue;
            // A line that begins with Ctrl-Z is the console's end of input.
            if (console && count > 0 && buffer[0] == ctrl_z) return {0, IoError::none};
            return {count, IoError::none};
        }
        switch (result.error) {
        case ERROR_BROKEN_PIPE: // every writer of the pipe has closed it
        case ERROR_PIPE_NOT_CONNECTED:
        case ERROR_HANDLE_EOF: return {0, IoError::none};
        case ERROR_OPERATION_ABORTED: continue;             // Ctrl-C at a console read
        case ERROR_NO_DATA: Sleep(pipe_retry_ms); continue; // a pipe set not to wait, empty
        default: return failed(result.error);
        }
    }
}

IoResult WindowsPlatform::write(int handle, const char* bytes, std::size_t size) {
    HANDLE to = system_handle(handle);
    for (;;) {
        DWORD count = 0;
        CallResult result =
            system_call([&] { return WriteFile(to, bytes, transfer_size(size), &count, nullptr); });
        if (!result.ok) return write_failure(result.error);
        if (count != 0 || size == 0 || !is_pipe(to)) return {count, IoError::none};
        Sleep(pipe_retry_ms); // a pipe set not to wait, full
    }
}

HandleKind WindowsPlatform::handle_kind(int handle) {
    HANDLE handle_of = system_handle(handle);
    if (!valid(handle_of)) return HandleKind::not_open;
    SetLastError(NO_ERROR);
    switch (GetFileType(handle_of)) {
    case FILE_TYPE_DISK: return HandleKind::regular_file;
    case FILE_TYPE_PIPE: return HandleKind::pipe;
    case FILE_TYPE_CHAR: return HandleKind::character_device;
    default:
        return GetLastError() == ERROR_INVALID_HANDLE ? HandleKind::not_open
                                                      : HandleKind::regular_file;
    }
}

// Windows has no signal for it: the program ends as a broken pipe's signal would end it,
// without a word, with the console as it was found.
void WindowsPlatform::output_reader_gone() {
    release_keyboard();
    ExitProcess(1);
}

FilePlace WindowsPlatform::file_place(int handle) {
    HANDLE file = system_handle(handle);
    LARGE_INTEGER position{}, size{};
    if (!system_call([&] { return SetFilePointerEx(file, {}, &position, FILE_CURRENT); }).ok ||
        !system_call([&] { return GetFileSizeEx(file, &size); }).ok)
        return {};
    return {true, position.QuadPart, size.QuadPart};
}

bool WindowsPlatform::skip_to_end(int handle) {
    HANDLE file = system_handle(handle);
    return system_call([&] { return SetFilePointerEx(file, {}, nullptr, FILE_END); }).ok;
}

CursorColumn WindowsPlatform::cursor_column(int handle) {
    HANDLE console = system_handle(handle);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!system_call([&] { return GetConsoleScreenBufferInfo(console, &info); }).ok)
        return CursorColumn::unknown;
    return info.dwCursorPosition.X == 0 ? CursorColumn::first : CursorColumn::other;
}

// The system's message, in the code page the console shows, without its closing line end.
void WindowsPlatform::describe_error(int error_number, char* text, std::size_t size) {
    if (size == 0) return;
    const DWORD code = error_number != 0 ? static_cast<DWORD>(error_number) : ERROR_IO_DEVICE;
    wchar_t message[wide_message_size];
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                                      FORMAT_MESSAGE_MAX_WIDTH_MASK,
                                  nullptr, code, 0, message, wide_message_size, nullptr);
    while (length > 0 && (message[length - 1] == L' ' || message[length - 1] == L'\r' ||
                          message[length - 1] == L'\n'))
        --length;
    int bytes = length == 0
                    ? 0
                    : WideCharToMultiByte(message_code_page(), 0, message, static_cast<int>(length),
                                          text, static_cast<int>(size - 1), nullptr, nullptr);
    if (bytes > 0)
        text[bytes] = '\0';
    else
        std::snprintf(text, size, "Unknown error %lu", code);
}

int WindowsPlatform::read_key(const ShownPrompt& prompt) {
    if (keyboard_ == nullptr) return keys::none;
    console_keyboard::begin_key(prompt);
    int key = decoder_.next_key();
    while (key == keys::none) {
        INPUT_RECORD record{};
        DWORD count = 0;
        if (!system_call([&] { return ReadConsoleInputW(keyboard_, &record, 1, &count); }).ok)
            break;
        if (count == 1 && record.EventType == KEY_EVENT)
            decoder_.take(key_record(record.Event.KeyEvent));
        key = decoder_.next_key();
    }
    console_keyboard::end_key();
    if (key == keys::none) release_keyboard(); // the console is gone: stop asking it
    return key;
}

// Only keys read in key mode can stop a drain: otherwise the console holds them until Enter,
// and its own standard input would be both. Only a pipe has a writer to wait for.
Ready WindowsPlatform::wait_for_input_or_key(int handle) {
    HANDLE input = system_handle(handle);
    if (keyboard_ == nullptr || !console_keyboard::holds_key_mode() || !is_pipe(input))
        return Ready::input;
    for (;;) {
        DWORD available = 0;
        // The end of the pipe, or a failure, is for the read to find, before any key: keys
        // typed after the quit key are then for whoever reads the console next.
        if (!system_call([&] {
                 return PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr);
             }).ok)
            return Ready::input;
        if (key_waiting()) return Ready::key;
        if (available > 0) return Ready::input;
        WaitForSingleObject(keyboard_, pipe_look_ms);
    }
}

// Whether a key waits at the keyboard; the records before it that give none are dropped.
bool WindowsPlatform::key_waiting() {
    if (decoder_.holds_key()) return true;
    for (;;) {
        INPUT_RECORD record{};
        DWORD count = 0;
        if (!system_call([&] { return PeekConsoleInputW(keyboard_, &record, 1, &count); }).ok ||
            count == 0)
            return false;
        if (record.EventType == KEY_EVENT &&
            KeyRecordDecoder::gives_key(key_record(record.Event.KeyEvent)))
            return true;
        system_call([&] { return ReadConsoleInputW(keyboard_, &record, 1, &count); });
    }
}

} // namespace lumvark
