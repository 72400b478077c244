// Standard input cut into lines, standard output buffered by what it is connected to, and
// the keyboard: everything the pager knows of the outside world.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>

#include "console/byte_copy.hpp"
#include "console/platform.hpp"
#include "console/text_mode.hpp"

namespace lumvark {

inline constexpr std::ptrdiff_t end_of_input = -1;
inline constexpr std::size_t stream_buffer_size = 5120;

class ConsoleStreams {
  public:
    // `line_ends` are the conventions of the system's text files (see text_mode.hpp).
    explicit ConsoleStreams(Platform& platform, LineEnds line_ends = LineEnds::lf);
    ConsoleStreams(const ConsoleStreams&) = delete;
    ConsoleStreams& operator=(const ConsoleStreams&) = delete;

    // Stores at most capacity - 1 characters of standard input in `buffer`, ending after a
    // line feed, and a terminating NUL. Yields how many characters were stored, or
    // end_of_input when none could be; a capacity of 0 or less reads nothing.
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

  private:
    std::ptrdiff_t read_text_line_across_refills(char* buffer, std::ptrdiff_t capacity);
    bool write_text_slowly(const char* text, std::size_t size);
    bool refill_input();
    bool put(const char* bytes, std::size_t size);
    bool have_output_buffer();

    Platform& platform_;
    TextMode input_mode_;
    TextMode output_mode_;
    bool output_buffered_;
    bool input_ended_ = false;
    int input_failure_ = 0;
    int output_failure_ = 0;

    std::size_t input_start_ = 0;
    std::size_t input_end_ = 0;
    char input_[stream_buffer_size + copy_slack] = {}; // the slack lets scans read in blocks

    std::unique_ptr<char[]> output_; // allocated at the first buffered write
    std::size_t output_used_ = 0;
};

// The per-chunk path, kept inline so that the pager's loop pays no calls for it: a chunk
// that lies whole in the input buffer, and a text that fits into the output buffer.

inline std::ptrdiff_t ConsoleStreams::read_text_line(char* buffer, std::ptrdiff_t capacity) {
    if (capacity > 0 && static_cast<std::size_t>(capacity - 1) <= input_end_ - input_start_) {
        std::size_t taken = copy_through_line_feed(buffer, buffer + capacity, input_ + input_start_,
                                                   static_cast<std::size_t>(capacity - 1));
        input_start_ += taken;
        buffer[taken] = '\0';
        return static_cast<std::ptrdiff_t>(taken);
    }
    return read_text_line_across_refills(buffer, capacity);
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
