// Standard input cut into chunks, standard output buffered by what it is connected to, and
// the keyboard: everything the pager knows of the outside world.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "console/chunks/chunk_cutter.hpp"
#include "console/text_conventions.hpp"
#include "platform/key_codes.hpp"
#include "platform/platform.hpp"

namespace lumvark {

inline constexpr std::ptrdiff_t end_of_input = -1;
inline constexpr std::size_t stream_buffer_size = 5120;

// The first failure of a stream, with the system's code for it (0 when it gave none).
struct StreamFailure {
    bool failed = false;
    int error_number = 0;
};

inline constexpr ShownPrompt no_prompt_shown{};

// A prompt, and the text that erases it once its key has come.
struct Prompt {
    std::string_view text;
    std::string_view erasure;
};

class ConsoleStreams {
  public:
    // `text` are the conventions of the system's text files (see text_conventions.hpp).
    explicit ConsoleStreams(Platform& platform, TextConventions text = lf_utf8_text);
    ConsoleStreams(const ConsoleStreams&) = delete;
    ConsoleStreams& operator=(const ConsoleStreams&) = delete;

    // Stores one chunk of standard input in `buffer` (see chunk_cutter.hpp), at most
    // capacity - 1 bytes, and a terminating NUL. Yields how many bytes were stored, or
    // end_of_input when none could be; a capacity of 0 or less reads nothing.
    std::ptrdiff_t read_text_line(char* buffer, std::ptrdiff_t capacity);

    // Passes up to `most` chunks of standard input on to standard output, most of them many at
    // a time straight from the input buffer: the same chunks, bytes and blocks as
    // read_text_line with a line buffer of line_buffer_size and write_text, chunk by chunk,
    // would give, but on a terminal in one write for each read of input (or 5120 characters),
    // out before anything is waited for, and the line breaks a terminal needs before a chunk
    // with a tab included. Yields how many chunks it passed on: fewer than `most` only once the
    // input has ended or the output failed.
    std::size_t pass_chunks(std::size_t most) {
        // To a file or a pipe most stretches are told at once, within the room of the block:
        // here, in the caller, which saves a call and a loop a stretch.
        if (!output_buffered_ || most == 0 || output_failure_.failed)
            return pass_chunks_on(most, nullptr);
        const FastChunks fast = pass_fast_chunks(most);
        if (fast.stop == ScanStop::done) return most;
        return pass_chunks_on(most, &fast);
    }

    // Writes `text` up to its first NUL, for the program's own texts. False when the system
    // refused part of it.
    bool write_text(const char* text);
    // Writes all `size` characters of `text`, NULs included: a chunk of input goes out whole.
    bool write_text(const char* text, std::size_t size);

    // Stops for a key: shows the prompt, waits for one key at the keyboard, erases the prompt,
    // and yields the key's code unchanged. On a terminal the prompt starts a row of its own,
    // so that it never overwrites text; it is shown again if the program is continued at its
    // stop, and erased if a signal ends the program there.
    int read_key(const Prompt& prompt) {
        // To a file or a pipe, with room for both texts in the block: copied in place, here in
        // the caller, where the sizes of the program's own prompts are known.
        if (output_buffered_ &&
            prompt.text.size() + prompt.erasure.size() <= stream_buffer_size - output_used_) {
            std::memcpy(output_ + output_used_, prompt.text.data(), prompt.text.size());
            output_used_ += prompt.text.size();
            // Without a keyboard nobody answers: not asking saves a call at every stop.
            const int key = keyboard_ ? platform_.read_key(no_prompt_shown) : keys::none;
            std::memcpy(output_ + output_used_, prompt.erasure.data(), prompt.erasure.size());
            output_used_ += prompt.erasure.size();
            return key;
        }
        return read_key_apart(prompt);
    }

    // Throws the rest of standard input away. A program writing into a pipe is read to its
    // end, so that it is never cut off, unless a key is pressed meanwhile: that key is
    // yielded, and the rest of the input left alone. A file has no such writer and is
    // skipped to its end. Yields keys::none once the input has ended.
    int discard_input();

    // Writes out whatever the output buffer holds; the program calls it as it ends.
    bool flush();

    // Whether a key can ever come: there was a keyboard as the streams were set up.
    bool keyboard() const { return keyboard_; }

    const StreamFailure& input_failure() const { return input_failure_; }
    const StreamFailure& output_failure() const { return output_failure_; }

    Characters characters() const { return cutter_.characters(); }
    // The columns a NUL-terminated text takes on the console.
    std::size_t columns(const char* text) const { return cutter_.columns(text); }

  private:
    // The chunks the quick ways tell at once, up to `most`, copied into the block within its
    // room: see ChunkCutter::fast_chunks.
    FastChunks pass_fast_chunks(std::size_t most) {
        const FastChunks fast =
            cutter_.fast_chunks(input_ + input_start_, input_end_ - input_start_, most,
                                stream_buffer_size - output_used_, output_ + output_used_);
        input_start_ += fast.bytes;
        output_used_ += fast.bytes;
        return fast;
    }
    ChunkEnd next_chunk(std::size_t room);
    bool refill_input();
    bool read_more();
    std::size_t pass_chunks_on(std::size_t most, const FastChunks* told);
    int read_key_apart(const Prompt& prompt);
    bool pass_careful_chunk(ChunkCutter::Tried tried);
    void start_row();
    bool collect(const char* text, std::size_t size);
    bool collect_past_room(const char* text, std::size_t size);
    bool put(const char* bytes, std::size_t size);
    bool buffering() const { return output_buffered_ || gathering_; }
    // A tab's stops count from the start of a row: on a terminal, a text with a tab that
    // would continue a row starts a row of its own.
    bool tab_would_continue_row() const { return on_terminal_ && terminal_columns_ && row_open_; }

    Platform& platform_;
    ChunkCutter cutter_;
    TextMode input_mode_;
    TextMode output_mode_;
    bool output_buffered_;
    bool gathering_ = false; // a stretch for the terminal, out in one write for each read
    bool on_terminal_;       // standard output is a character device
    bool terminal_columns_;  // whose rows are measured as a terminal shows them
    bool keyboard_;          // there was one as the streams were set up
    bool input_ended_ = false;
    bool row_open_ = false; // the last chunk written did not end its row
    StreamFailure input_failure_;
    StreamFailure output_failure_;

    std::size_t input_start_ = 0;
    std::size_t input_end_ = 0;
    // A refill reads a whole buffer behind the unfinished chunk it keeps; the slack lets
    // the cuts read in blocks past the last byte there.
    char input_[stream_buffer_size + 2 * largest_chunk + chunk_read_slack] = {};

    std::size_t output_used_ = 0;
    // Chunks passed on many at a time are copied in as they are found, a little past the room
    // that is left.
    char output_[stream_buffer_size + fast_chunks_overrun];
};

} // namespace lumvark
