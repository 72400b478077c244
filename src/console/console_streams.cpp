#include "console/console_streams.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <new>

#include "console/plain_utf8_chunk.hpp"
#include "console/utf8_text.hpp"

namespace lumvark {

// The input buffer's slack holds what the block scans read past its bytes, and the line
// buffer the blocks the plain chunks are copied in.
static_assert(chunk_columns >= plain_chunk_slack);
static_assert(line_buffer_size - 1 >= 2 * chunk_columns + plain_chunk_overrun);

namespace {
constexpr int input_handle = 0;
constexpr int output_handle = 1;

// Keeps the first failure of a stream for the report at the end; a failure the system gave
// no number for counts as an input/output error.
void remember(int& failure, const IoResult& result) {
    if (failure == 0) failure = result.error_number != 0 ? result.error_number : EIO;
}
} // namespace

ConsoleStreams::ConsoleStreams(Platform& platform, TextConventions text)
    : platform_(platform),
      characters_(text.characters), input_mode_{platform.handle_kind(input_handle), text.line_ends},
      output_mode_{platform.handle_kind(output_handle), text.line_ends},
      output_buffered_(output_mode_.kind != HandleKind::character_device),
      // Nothing to read is an empty input, not a failed one. Standard output that is not open
      // is written all the same: its failure is for the user to hear of.
      input_ended_(input_mode_.kind == HandleKind::not_open) {}

// Bytes still unread (the start of a UTF-8 character whose rest the last read did not bring)
// move to the front, and the new bytes follow them.
bool ConsoleStreams::refill_input() {
    if (input_ended_) return false;
    const std::size_t kept = input_end_ - input_start_;
    if (kept != 0) std::memmove(input_, input_ + input_start_, kept);
    input_start_ = 0;
    input_end_ = kept;
    IoResult result = text_mode_refill(platform_, input_mode_, input_handle, input_ + kept,
                                       stream_buffer_size - kept);
    if (result.error != IoError::none || result.count == 0) {
        // A failed read ends the input like its real end: what was read stays delivered.
        if (result.error != IoError::none) remember(input_failure_, result);
        input_ended_ = true;
        return false;
    }
    input_end_ = kept + result.count;
    return true;
}

std::ptrdiff_t ConsoleStreams::read_text_line_slowly(char* buffer, std::ptrdiff_t capacity,
                                                     std::size_t stored) {
    return characters_ == Characters::utf8 ? read_utf8_line(buffer, capacity, stored)
                                           : read_single_byte_line(buffer, capacity, stored);
}

// A byte is a character and a column.
std::ptrdiff_t ConsoleStreams::read_single_byte_line(char* buffer, std::ptrdiff_t capacity,
                                                     std::size_t stored) {
    if (capacity <= 0) return end_of_input;
    const auto room =
        static_cast<std::size_t>(capacity - 1 < chunk_columns ? capacity - 1 : chunk_columns);
    input_start_ += stored;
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

std::ptrdiff_t ConsoleStreams::read_utf8_line(char* buffer, std::ptrdiff_t capacity,
                                              std::size_t stored) {
    if (capacity <= 0) return end_of_input;
    const auto room = static_cast<std::size_t>(capacity - 1);
    input_start_ += stored;
    int columns = static_cast<int>(stored);
    for (;;) {
        Utf8Cut cut =
            copy_utf8_units(buffer + stored, input_ + input_start_, input_end_ - input_start_,
                            input_ended_, room - stored, chunk_columns - columns);
        if (cut.complete && stored + cut.bytes == 0 && room > 0) {
            // A character longer than the whole buffer: its bytes go one at a time.
            cut = {1, 1, true};
            buffer[0] = input_[input_start_];
        }
        stored += cut.bytes;
        columns += cut.columns;
        input_start_ += cut.bytes;
        if (cut.complete) break;
        // Out of bytes, or a character cut off by the end of the buffer: read on. Once the
        // input has ended, what is left of it is taken as single bytes.
        if (input_ended_ || (!refill_input() && input_start_ == input_end_)) {
            if (stored == 0) return end_of_input;
            break;
        }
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
