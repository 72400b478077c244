// Standard input cut into lines, standard output buffered by what it is connected to, and
// the keyboard: everything the pager knows of the outside world.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>

#include "console/byte_copy.hpp"
#include "console/platform.hpp"
#include "console/text_conventions.hpp"
#include "console/utf8_text.hpp"

namespace lumvark {

inline constexpr std::ptrdiff_t end_of_input = -1;
inline constexpr std::size_t stream_buffer_size = 5120;
// A chunk of input fills at most one row of the 80-column console.
inline constexpr int chunk_columns = 80;
// A line buffer of this size holds any chunk of 80 characters, however they are encoded
// (UTF-8 takes up to 4 bytes a character), and its NUL.
inline constexpr std::ptrdiff_t line_buffer_size = 4 * chunk_columns + 1;

class ConsoleStreams {
  public:
    // `text` are the conventions of the system's text files (see text_conventions.hpp).
    explicit ConsoleStreams(Platform& platform, TextConventions text = lf_utf8_text);
    ConsoleStreams(const ConsoleStreams&) = delete;
    ConsoleStreams& operator=(const ConsoleStreams&) = delete;

    // Stores one chunk of standard input in `buffer`, and a terminating NUL: the characters
    // up to and including the next line feed, as many as fit into chunk_columns columns of
    // the console and capacity - 1 bytes. A single-byte character takes one column; a UTF-8
    // character takes its width, and is never cut (see utf8_text.hpp). Yields how many bytes
    // were stored, or end_of_input when none could be; a capacity of 0 or less reads nothing.
    std::ptrdiff_t read_text_line(char* buffer, std::ptrdiff_t capacity);

    // Writes `text` up to its first NUL, for the program's own texts. False when the system
    // refused part of it.
    bool write_text(const char* text);
    // Writes all `size` characters of `text`, NULs included: a chunk of input goes out whole.
    bool write_text(const char* text, std::size_t size);

    // Waits for one key at the keyboard and yields its code unchanged.
    int read_key();

    // Throws the rest of standard input away. A program writing into a pipe is read to its
    // end, so that it is never cut off; a file has no such writer and is skipped to its end.
    void discard_input();

    // Writes out whatever the output buffer holds; the program calls it as it ends.
    bool flush();

    // The system's number (errno) for the first failed read of standard input, and for the
    // first failed write of standard output; 0 while there was none.
    int input_failure() const { return input_failure_; }
    int output_failure() const { return output_failure_; }

    Characters characters() const { return characters_; }

  private:
    // These go on from `stored` bytes of ASCII already in `buffer` and still in the input.
    std::ptrdiff_t read_text_line_slowly(char* buffer, std::ptrdiff_t capacity, std::size_t stored);
    std::ptrdiff_t read_single_byte_line(char* buffer, std::ptrdiff_t capacity, std::size_t stored);
    std::ptrdiff_t read_utf8_line(char* buffer, std::ptrdiff_t capacity, std::size_t stored);
    bool write_text_slowly(const char* text, std::size_t size);
    bool refill_input();
    bool put(const char* bytes, std::size_t size);
    bool have_output_buffer();

    Platform& platform_;
    Characters characters_;
    TextMode input_mode_;
    TextMode output_mode_;
    bool output_buffered_;
    bool input_ended_ = false;
    int input_failure_ = 0;
    int output_failure_ = 0;

    std::size_t input_start_ = 0;
    std::size_t input_end_ = 0;
    // The slack lets scans read in blocks, a row of them past the last byte there.
    char input_[stream_buffer_size + chunk_columns] = {};

    std::unique_ptr<char[]> output_; // allocated at the first buffered write
    std::size_t output_used_ = 0;
};

// The per-chunk path, kept inline so that the pager's loop pays no calls for it: a chunk
// that lies whole in the input buffer, and a text that fits into the output buffer.

inline std::ptrdiff_t ConsoleStreams::read_text_line(char* buffer, std::ptrdiff_t capacity) {
    // ASCII is one column a byte in both encodings: a row of it is taken in blocks, and only
    // where a byte above 0x7F comes, or could still join the row (a combining mark), does the
    // encoding matter. The blocks may run past the bytes there into the buffer's slack; what
    // they find there counts for nothing.
    constexpr auto row = static_cast<std::size_t>(chunk_columns);
    const std::size_t available = input_end_ - input_start_;
    if (capacity > chunk_columns && available != 0) {
        const char* from = input_ + input_start_;
        std::size_t ascii = copy_ascii_up_to_line_feed<row>(buffer, from);
        if (ascii < available) {
            std::size_t taken = 0;
            if (ascii < row) {
                if (from[ascii] == '\n') taken = ascii + 1;
            } else if (static_cast<unsigned char>(from[row]) < 0x80) {
                taken = row; // and the next character starts the next row
            }
            // Most UTF-8 lines of a script of one-column letters are taken whole in one pass.
            if (taken == 0 && characters_ == Characters::utf8 && capacity >= line_buffer_size)
                taken = copy_plain_utf8_chunk(buffer, from, ascii, available, row);
            if (taken != 0) {
                input_start_ += taken;
                buffer[taken] = '\0';
                return static_cast<std::ptrdiff_t>(taken);
            }
        } else {
            ascii = available;
        }
        return read_text_line_slowly(buffer, capacity, ascii);
    }
    return read_text_line_slowly(buffer, capacity, 0);
}

inline bool ConsoleStreams::write_text(const char* text, std::size_t size) {
    if (output_ && size <= stream_buffer_size - output_used_) { // a text that fits exactly, too
        std::memcpy(output_.get() + output_used_, text, size);
        output_used_ += size;
        return true;
    }
    return write_text_slowly(text, size);
}

} // namespace lumvark
