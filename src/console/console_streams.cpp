#include "console/console_streams.hpp"

#include <csignal>
#include <cstring>
#include <new>

namespace lumvark {

namespace {
constexpr int input_handle = 0;
constexpr int output_handle = 1;

// How much of `text` is written: up to its first NUL, at most `limit` characters.
std::size_t visible_length(const char* text, std::size_t limit) {
    const void* nul = std::memchr(text, '\0', limit);
    return nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - text) : limit;
}
} // namespace

ConsoleStreams::ConsoleStreams(Platform& platform, LineEnds line_ends)
    : platform_(platform), input_mode_{platform.handle_kind(input_handle), line_ends},
      output_mode_{platform.handle_kind(output_handle), line_ends},
      output_buffered_(output_mode_.kind != HandleKind::character_device) {}

bool ConsoleStreams::refill_input() {
    if (input_ended_) return false;
    IoResult result =
        text_mode_refill(platform_, input_mode_, input_handle, input_, stream_buffer_size);
    if (result.error != IoError::none || result.count == 0) {
        // A failed read ends the input like its real end: what was read stays delivered.
        input_ended_ = true;
        return false;
    }
    input_start_ = 0;
    input_end_ = result.count;
    return true;
}

std::ptrdiff_t ConsoleStreams::read_text_line_across_refills(char* buffer,
                                                             std::ptrdiff_t capacity) {
    if (capacity <= 0) return end_of_input;
    const auto room = static_cast<std::size_t>(capacity - 1);
    std::size_t stored = 0;
    while (stored < room) {
        if (input_start_ == input_end_ && !refill_input()) {
            if (stored == 0) return end_of_input;
            break;
        }
        std::size_t available = input_end_ - input_start_;
        std::size_t limit = room - stored < available ? room - stored : available;
        std::size_t taken = copy_through_line_feed(buffer + stored, buffer + capacity,
                                                   input_ + input_start_, limit);
        stored += taken;
        input_start_ += taken;
        if (buffer[stored - 1] == '\n') break;
    }
    buffer[stored] = '\0';
    return static_cast<std::ptrdiff_t>(stored);
}

bool ConsoleStreams::put(const char* bytes, std::size_t size) {
    IoResult result = text_mode_write(platform_, output_mode_, output_handle, bytes, size);
    if (result.error == IoError::broken_pipe) platform_.raise_signal(SIGPIPE);
    return result.error == IoError::none;
}

bool ConsoleStreams::write_text(const char* text) {
    return write_text(text, std::strlen(text));
}

bool ConsoleStreams::write_text_slowly(const char* text, std::size_t limit) {
    if (output_buffered_ && have_output_buffer()) {
        // Most texts fit: copy them straight in, finding the NUL on the way.
        std::size_t room = stream_buffer_size - output_used_;
        std::size_t span = limit < room ? limit : room;
        std::size_t size = copy_until_nul(output_.get() + output_used_, text, span);
        if (size < span || limit <= room) {
            output_used_ += size;
            return true;
        }
        return write_through_flush(text, room + visible_length(text + room, limit - room));
    }
    std::size_t size = visible_length(text, limit);
    return size == 0 || put(text, size);
}

bool ConsoleStreams::have_output_buffer() {
    if (output_) return true;
    output_.reset(new (std::nothrow) char[stream_buffer_size + copy_slack]);
    // Without a buffer every text goes out at once, as on a terminal.
    if (!output_) output_buffered_ = false;
    return output_buffered_;
}

// A text that does not fit into the room left: what the buffer holds goes out first, then
// the text is collected in the emptied buffer, or written directly if it is larger.
bool ConsoleStreams::write_through_flush(const char* text, std::size_t size) {
    bool ok = flush();
    if (size > stream_buffer_size) return put(text, size) && ok;
    std::memcpy(output_.get(), text, size);
    output_used_ = size;
    return ok;
}

bool ConsoleStreams::flush() {
    if (output_used_ == 0) return true;
    std::size_t held = output_used_;
    output_used_ = 0; // what the system refused is dropped, not retried
    return put(output_.get(), held);
}

int ConsoleStreams::read_key() {
    return platform_.read_key();
}

} // namespace lumvark
