#include "console/console_streams.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <new>

namespace lumvark {

namespace {
constexpr int input_handle = 0;
constexpr int output_handle = 1;

// Keeps the first failure of a stream for the report at the end; a failure the system gave
// no number for counts as an input/output error.
void remember(int& failure, const IoResult& result) {
    if (failure == 0) failure = result.error_number != 0 ? result.error_number : EIO;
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
        if (result.error != IoError::none) remember(input_failure_, result);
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

void ConsoleStreams::discard_input() {
    if (input_mode_.kind == HandleKind::regular_file && !input_ended_ &&
        platform_.skip_to_end(input_handle)) {
        input_ended_ = true;
        input_start_ = input_end_ = 0;
        return;
    }
    input_start_ = input_end_;
    while (refill_input()) // whole buffers at a time: nobody looks at the lines
        input_start_ = input_end_;
}

bool ConsoleStreams::put(const char* bytes, std::size_t size) {
    IoResult result = text_mode_write(platform_, output_mode_, output_handle, bytes, size);
    if (result.error == IoError::none) return true;
    remember(output_failure_, result);
    if (result.error == IoError::broken_pipe) platform_.raise_signal(SIGPIPE);
    return false;
}

bool ConsoleStreams::write_text(const char* text) {
    return write_text(text, std::strlen(text));
}

bool ConsoleStreams::write_text_slowly(const char* text, std::size_t size) {
    if (size == 0) return true;
    if (!output_buffered_ || !have_output_buffer()) return put(text, size);
    // Collected while it fits into the room left; otherwise what the buffer holds goes out
    // first, and the text is collected in the emptied buffer, or written directly if it is
    // larger than the whole buffer.
    bool flushed = true;
    if (size > stream_buffer_size - output_used_) flushed = flush();
    if (size > stream_buffer_size) return put(text, size) && flushed;
    std::memcpy(output_.get() + output_used_, text, size);
    output_used_ += size;
    return flushed;
}

bool ConsoleStreams::have_output_buffer() {
    if (output_) return true;
    output_.reset(new (std::nothrow) char[stream_buffer_size]);
    // Without a buffer every text goes out at once, as on a terminal.
    if (!output_) output_buffered_ = false;
    return output_buffered_;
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
