// Standard input cut into lines, standard output buffered by what it is connected to, and
// the keyboard: everything the pager knows of the outside world.
#pragma once

#include <cstddef>
#include <memory>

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

    // Writes `text` up to its first NUL. False when the system refused part of it.
    bool write_text(const char* text);

    // Waits for one key at the keyboard and yields its code unchanged.
    int read_key();

    // Writes out whatever the output buffer holds; the program calls it as it ends.
    bool flush();

  private:
    bool refill_input();
    bool put(const char* bytes, std::size_t size);
    bool buffered_write(const char* text, std::size_t size);

    Platform& platform_;
    TextMode input_mode_;
    TextMode output_mode_;
    bool output_buffered_;
    bool input_ended_ = false;

    std::size_t input_start_ = 0;
    std::size_t input_end_ = 0;
    char input_[stream_buffer_size];

    std::unique_ptr<char[]> output_; // allocated at the first buffered write
    std::size_t output_used_ = 0;
};

} // namespace lumvark
