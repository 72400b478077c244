/*
 * Carries out the platform calls on file descriptors and turns errno into the results the streams
 * act on. A key press takes a separate path: read_key brackets the decoder with the terminal's key
 * mode, and the decoder calls back into next_byte for its bytes. Once the keyboard is released,
 * keyboard_ is -1 and read_key yields keys::none at once.
 */
#include "console/posix_platform.hpp"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/key_codes.hpp"
#include "console/terminal.hpp"

namespace lumvark {

namespace {

// How long the rest of a key may take after its first byte: a terminal sends an escape
// sequence in one go, so a lone Esc is told apart by nothing following it in this time.
constexpr int rest_of_key_ms = 50;

// Must come straight after the system call, before anything else can change errno.
IoResult result_of(ssize_t count) {
    if (count >= 0) return {static_cast<std::size_t>(count), IoError::none};
    switch (errno) {
    case EINTR: return {0, IoError::interrupted, EINTR};
    case EAGAIN: return {0, IoError::would_block, EAGAIN};
    case EPIPE: return {0, IoError::broken_pipe, EPIPE};
    default: return {0, IoError::failed, errno};
    }
}

// A hang-up or error on the handle also counts as ready, so the read or write that follows reports
// it. An interrupted poll starts over with the full timeout.
bool wait_for(int handle, short events, int timeout_ms) {
    pollfd entry{handle, events, 0};
    for (;;) {
        int ready = poll(&entry, 1, timeout_ms);
        if (ready >= 0) return ready > 0;
        if (errno != EINTR) return false;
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
    return result_of(::read(handle, buffer, size));
}

IoResult PosixPlatform::write(int handle, const char* bytes, std::size_t size) {
    return result_of(::write(handle, bytes, size));
}

HandleKind PosixPlatform::handle_kind(int handle) {
    struct stat status {};
    if (fstat(handle, &status) != 0)
        return errno == EBADF ? HandleKind::not_open : HandleKind::regular_file;
    if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) return HandleKind::pipe;
    if (S_ISCHR(status.st_mode)) return HandleKind::character_device;
    return HandleKind::regular_file;
}

void PosixPlatform::raise_signal(int signal_number) {
    raise(signal_number);
}

void PosixPlatform::wait_until_ready(int handle, Direction direction) {
    wait_for(handle, direction == Direction::input ? POLLIN : POLLOUT, -1);
}

FilePlace PosixPlatform::file_place(int handle) {
    off_t position = lseek(handle, 0, SEEK_CUR);
    if (position < 0) return {};
    // The size is found by moving to the end, so the position must be put back; a pipe already
    // failed the first lseek.
    off_t size = lseek(handle, 0, SEEK_END);
    if (lseek(handle, position, SEEK_SET) != position || size < 0) return {};
    return {true, position, size};
}

bool PosixPlatform::skip_to_end(int handle) {
    return lseek(handle, 0, SEEK_END) >= 0;
}

int PosixPlatform::read_key() {
    if (keyboard_ < 0) return keys::none;
    terminal::begin_key();
    int key = decoder_.read_key(*this);
    terminal::end_key();
    if (key == keys::none) release_keyboard(); // the terminal is gone: stop asking it
    return key;
}

int PosixPlatform::next_byte(bool wait) {
    if (!wait && !wait_for(keyboard_, POLLIN, rest_of_key_ms)) return -1;
    for (;;) {
        // Unsigned, so that byte 0xFF yields 255 and not the -1 that means no byte.
        unsigned char byte = 0;
        ssize_t count = ::read(keyboard_, &byte, 1);
        if (count == 1) return byte;
        // Continuing after a stop interrupts this read; yielding -1 here could make read_key give
        // up the keyboard.
        if (count < 0 && errno == EINTR) continue;
        return -1;
    }
}

} // namespace lumvark
