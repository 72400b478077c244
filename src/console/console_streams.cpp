#include "console/console_streams.hpp"

#include <csignal>
#include <cstring>
#include <new>

namespace lumvark {

namespace {
constexpr int input_handle = 0;
constexpr int output_handle = 1;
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

std::ptrdiff_t ConsoleStreams::read_text_line(char* buffer, std::ptrdiff_t capacity) {
    if (capacity <= 0) return end_of_input;
    const auto room = static_cast<std::size_t>(capacity - 1);
    std::size_t stored = 0;
    while (stored < room) {
        if (input_start_ == input_end_ && !refill_input()) {
            if (stored == 0) return end_of_input;
            break;
        }
        std::size_t available = input_end_ - input_start_;
        std::size_t take = room - stored < available ? room - stored : available;
        const char* from = input_ + input_start_;
        const void* line_feed = std::memchr(from, '\n', take);
        bool line_ends = line_feed != nullptr;
        if (line_ends)
            take = static_cast<std::size_t>(static_cast<const char*>(line_feed) - from) + 1;
        std::memcpy(buffer + stored, from, take);
        stored += take;
        input_start_ += take;
        if (line_ends) break;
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
    std::size_t size = std::strlen(text);
    if (size == 0) return true;
    if (!output_buffered_) return put(text, size);
    return buffered_write(text, size);
}

bool ConsoleStreams::buffered_write(const char* text, std::size_t size) {
    if (!output_) {
        output_.reset(new (std::nothrow) char[stream_buffer_size]);
        if (!output_) {
            // Without a buffer every text goes out at once, as on a terminal.
            output_buffered_ = false;
            return put(text, size);
        }
    }
    bool ok = true;
    if (size > stream_buffer_size - output_used_) {
        ok = flush();
        if (size > stream_buffer_size) return put(text, size) && ok;
    }
    std::memcpy(output_.get() + output_used_, text, size);
    output_used_ += size;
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
