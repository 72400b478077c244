#include "platform/posix/posix_platform.hpp"

#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/key_codes.hpp"
#include "platform/posix/system_call.hpp"
#include "platform/posix/terminal.hpp"

namespace lumvark {

namespace {

using posix::CallResult;
using posix::system_call;

// How long the rest of a key may take after its first byte: a terminal sends an escape
// sequence in one go, so a lone Esc is told apart by nothing following it in this time.
constexpr int rest_of_key_ms = 50;

bool would_block(const CallResult& result) {
    return result.error == EAGAIN || result.error == EWOULDBLOCK;
}

IoResult io_result(const CallResult& result) {
    if (result.ok()) return {static_cast<std::size_t>(result.value), IoError::none};
    if (result.error == EPIPE) return {0, IoError::reader_gone, EPIPE};
    return {0, IoError::failed, result.error};
}

// A handle set not to wait is waited for here: the data is still to come, or the room.
template <class Transfer> IoResult transfer_waiting(int handle, short ready, Transfer transfer) {
    for (;;) {
        CallResult result = system_call(transfer);
        if (!would_block(result)) return io_result(result);
        pollfd entry{handle, ready, 0};
        system_call([&] { return poll(&entry, 1, -1); });
    }
}

} // namespace

PosixPlatform::PosixPlatform() : keyboard_(terminal::take_keyboard()) {}

PosixPlatform::~PosixPlatform() {
    release_keyboard();
}

void PosixPlatform::release_keyboard() {
    if (keyboard_ < 0) return;
    terminal::give_back_keyboard();
    keyboard_ = -1;
}

IoResult PosixPlatform::read(int handle, char* buffer, std::size_t size) {
    return transfer_waiting(handle, POLLIN, [&] { return ::read(handle, buffer, size); });
}

IoResult PosixPlatform::write(int handle, const char* bytes, std::size_t size) {
    return transfer_waiting(handle, POLLOUT, [&] { return ::write(handle, bytes, size); });
}

HandleKind PosixPlatform::handle_kind(int handle) {
    struct stat status {};
    if (fstat(handle, &status) != 0)
        return errno == EBADF ? HandleKind::not_open : HandleKind::regular_file;
    if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) return HandleKind::pipe;
    if (S_ISCHR(status.st_mode)) return HandleKind::character_device;
    return HandleKind::regular_file;
}

// SIGPIPE, as the system would have raised it itself; ignored, the write fails instead.
void PosixPlatform::output_reader_gone() {
    raise(SIGPIPE);
}

FilePlace PosixPlatform::file_place(int handle) {
    off_t position = lseek(handle, 0, SEEK_CUR);
    if (position < 0) return {};
    off_t size = lseek(handle, 0, SEEK_END);
    if (lseek(handle, position, SEEK_SET) != position || size < 0) return {};
    return {true, position, size};
}

bool PosixPlatform::skip_to_end(int handle) {
    return lseek(handle, 0, SEEK_END) >= 0;
}

// A terminal does not say where its cursor is without a question and an answer in the text.
CursorColumn PosixPlatform::cursor_column(int) {
    return CursorColumn::unknown;
}

void PosixPlatform::describe_error(int error_number, char* text, std::size_t size) {
    if (size == 0) return;
    std::strncpy(text, std::strerror(error_number != 0 ? error_number : EIO), size - 1);
    text[size - 1] = '\0';
}

int PosixPlatform::read_key(const ShownPrompt& prompt) {
    if (keyboard_ < 0) return keys::none;
    prompt_ = prompt;
    terminal::begin_key(prompt);
    int key = decoder_.read_key(*this);
    terminal::end_key();
    if (key == keys::none) release_keyboard(); // the terminal is gone: stop asking it
    return key;
}

// Only keys that are read in key mode can stop a drain: otherwise the terminal holds them
// until Enter, and its own standard input would be both.
Ready PosixPlatform::wait_for_input_or_key(int handle) {
    if (keyboard_ < 0 || !terminal::holds_key_mode() || terminal::input_is_keyboard())
        return Ready::input;
    pollfd entries[2] = {{handle, POLLIN, 0}, {keyboard_, POLLIN, 0}};
    system_call([&] { return poll(entries, 2, -1); });
    // An input whose writer has gone is read to its end first: keys typed after the quit key
    // are then for whoever reads the keyboard next, such as the shell.
    if ((entries[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return Ready::input;
    return (entries[1].revents & POLLIN) != 0 ? Ready::key : Ready::input;
}

int PosixPlatform::next_byte(bool wait) {
    if (!wait) {
        pollfd entry{keyboard_, POLLIN, 0};
        if (system_call([&] { return poll(&entry, 1, rest_of_key_ms); }).value <= 0) return -1;
    }
    for (;;) {
        unsigned char byte = 0;
        // A key awaited at a stop: continued there in the foreground, the prompt is shown
        // again, and key mode made sure of once more (another pager may have had it).
        CallResult result =
            system_call([&] { return ::read(keyboard_, &byte, 1); }, [] { return true; });
        if (result.value == 1) return byte;
        if (result.error != EINTR) return -1;
        if (!wait) continue;
        if (terminal::take_continued_at_stop() && prompt_.size != 0)
            system_call([&] { return ::write(STDOUT_FILENO, prompt_.text, prompt_.size); });
        terminal::begin_key(prompt_);
    }
}

} // namespace lumvark
