#include "console/console_streams.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/key_codes.hpp"

namespace lumvark {

namespace {

constexpr int input_handle = 0;
constexpr int output_handle = 1;
constexpr auto chunk_room = static_cast<std::size_t>(line_buffer_size - 1);

// Keeps the first failure of a stream for the report at the end.
void remember(StreamFailure& failure, const IoResult& result) {
    if (!failure.failed) failure = {true, result.error_number};
}

} // namespace

ConsoleStreams::ConsoleStreams(Platform& platform, TextConventions text)
    : platform_(platform),
      cutter_(text.characters), input_mode_{platform.handle_kind(input_handle), text.line_ends},
      output_mode_{platform.handle_kind(output_handle), text.line_ends},
      // Output that is not open is written at once: its failure ends the paging there.
      output_buffered_(output_mode_.kind == HandleKind::regular_file ||
                       output_mode_.kind == HandleKind::pipe),
      on_terminal_(output_mode_.kind == HandleKind::character_device),
      terminal_columns_(text.characters == Characters::utf8), keyboard_(platform.has_keyboard()),
      // Nothing to read is an empty input, not a failed one. Standard output that is not open
      // is written all the same: its failure is for the user to hear of.
      input_ended_(input_mode_.kind == HandleKind::not_open) {}

// The bytes still unread (an unfinished chunk) move to the front, and a whole buffer's worth
// is read behind them.
bool ConsoleStreams::refill_input() {
    if (input_ended_) return false;
    const std::size_t kept = input_end_ - input_start_;
    if (kept != 0) std::memmove(input_, input_ + input_start_, kept);
    input_start_ = 0;
    input_end_ = kept;
    IoResult result =
        text_mode_refill(platform_, input_mode_, input_handle, input_ + kept, stream_buffer_size);
    if (result.error != IoError::none || result.count == 0) {
        // A failed read ends the input like its real end: what was read stays delivered.
        if (result.error != IoError::none) remember(input_failure_, result);
        input_ended_ = true;
        return false;
    }
    input_end_ = kept + result.count;
    return true;
}

// The next chunk, reading as much as it needs; of length 0 once the input has ended.
ChunkEnd ConsoleStreams::next_chunk(std::size_t room) {
    for (;;) {
        ChunkEnd end =
            cutter_.cut(input_ + input_start_, input_end_ - input_start_, input_ended_, room);
        if (end.complete) return end;
        refill_input(); // at the end, or on a failure, the next cut is complete
    }
}

std::ptrdiff_t ConsoleStreams::read_text_line(char* buffer, std::ptrdiff_t capacity) {
    if (capacity <= 0) return end_of_input;
    // No chunk is larger than chunk_room; a larger room would have the cut wait for more bytes
    // than the input buffer holds.
    const auto room = std::min(static_cast<std::size_t>(capacity - 1), chunk_room);
    std::size_t length = room == 0 ? 0 : next_chunk(room).length;
    if (length == 0 && room != 0) return end_of_input;
    std::memcpy(buffer, input_ + input_start_, length);
    buffer[length] = '\0';
    input_start_ += length;
    return static_cast<std::ptrdiff_t>(length);
}

// Most chunks are told quickly, many at a time, and copied into the output buffer as they
// are found; the buffer goes out when the next chunk does not fit in it. On a terminal the
// stretch is gathered in the output buffer all the same, with the line breaks put between its
// chunks, and goes out before anything is waited for: one write for each read. `told`: the
// chunks the quick way has just passed on, if it has.
std::size_t ConsoleStreams::pass_chunks_on(std::size_t most, const FastChunks* told) {
    gathering_ = !output_buffered_;
    std::size_t passed = 0;
    while (passed < most && !output_failure_.failed) {
        const FastChunks fast = told != nullptr ? *told : pass_fast_chunks(most - passed);
        told = nullptr;
        if (fast.chunks != 0) {
            passed += fast.chunks;
            row_open_ = input_[input_start_ - 1] != '\n';
            if (passed == most) break;
        }
        if (fast.stop == ScanStop::out_of_room) {
            flush();
        } else if (fast.stop == ScanStop::out_of_bytes && !input_ended_) {
            read_more();
        } else {
            if (!pass_careful_chunk(fast.stop == ScanStop::needs_care
                                        ? ChunkCutter::Tried::quick_ways
                                        : ChunkCutter::Tried::nothing))
                break;
            ++passed;
        }
    }
    if (gathering_) flush();
    gathering_ = false;
    return passed;
}

// Reads more input, sending out first what a terminal is to see before the read, which may
// wait. False once nothing read could be shown, or nothing more was read.
bool ConsoleStreams::read_more() {
    if (gathering_) flush();
    if (output_failure_.failed) return false;
    return refill_input();
}

// The next chunk, cut with care, into the output buffer. False at the end of the input, or
// once the output has failed.
bool ConsoleStreams::pass_careful_chunk(ChunkCutter::Tried tried) {
    ChunkEnd end;
    for (;;) {
        end = cutter_.cut(input_ + input_start_, input_end_ - input_start_, input_ended_,
                          chunk_room, tried);
        if (end.complete) break;
        if (!read_more() && output_failure_.failed) return false;
        tried = ChunkCutter::Tried::nothing; // the bytes read are for the quick ways too
    }
    if (end.length == 0) return false; // the end of the input
    if (end.holds_tab && tab_would_continue_row()) collect("\n", 1);
    // The room is told after any line break. Nothing is held after a block that failed: it
    // would go out at the end, and leave a gap in what the reader got.
    if (output_used_ + end.length > stream_buffer_size && !flush()) return false;
    std::memcpy(output_ + output_used_, input_ + input_start_, end.length);
    output_used_ += end.length;
    input_start_ += end.length;
    row_open_ = input_[input_start_ - 1] != '\n';
    return true;
}

// On a terminal, the prompt starts a row of its own, and the terminal is told of it while the
// key is awaited.
int ConsoleStreams::read_key_apart(const Prompt& prompt) {
    start_row();
    collect(prompt.text.data(), prompt.text.size());
    row_open_ = false; // it ends in CR
    // A prompt that could not be shown asks nobody for a key.
    if (output_failure_.failed) return keys::none;
    int key = keys::none;
    if (on_terminal_)
        key = platform_.read_key(
            {prompt.text.data(), prompt.text.size(), prompt.erasure.data(), prompt.erasure.size()});
    else if (keyboard_)
        key = platform_.read_key(no_prompt_shown);
    collect(prompt.erasure.data(), prompt.erasure.size());
    return key;
}

// A prompt must not overwrite text: on a terminal, a row that the last chunk left open is
// ended first. Where the console says where its cursor is, it is asked instead.
void ConsoleStreams::start_row() {
    if (!on_terminal_) return;
    CursorColumn column = platform_.cursor_column(output_handle);
    bool mid_row = column == CursorColumn::other ||
                   (column == CursorColumn::unknown && terminal_columns_ && row_open_);
    if (mid_row) put("\n", 1);
    row_open_ = false;
}

int ConsoleStreams::discard_input() {
    if (input_mode_.kind == HandleKind::regular_file && !input_ended_ &&
        platform_.skip_to_end(input_handle)) {
        input_ended_ = true;
        input_start_ = input_end_ = 0;
        return keys::none;
    }
    input_start_ = input_end_;
    while (!input_ended_) {
        if (platform_.wait_for_input_or_key(input_handle) == Ready::key)
            return platform_.read_key({});
        if (refill_input()) input_start_ = input_end_; // nobody looks at lines
    }
    return keys::none;
}

bool ConsoleStreams::write_text(const char* text) {
    return write_text(text, std::strlen(text));
}

bool ConsoleStreams::write_text(const char* text, std::size_t size) {
    if (size == 0) return true;
    if (tab_would_continue_row() && std::memchr(text, '\t', size) != nullptr) collect("\n", 1);
    row_open_ = text[size - 1] != '\n';
    return collect(text, size);
}

// Collected while it fits into the room left, as nearly every text does.
inline bool ConsoleStreams::collect(const char* text, std::size_t size) {
    if (!buffering() || size > stream_buffer_size - output_used_)
        return collect_past_room(text, size);
    std::memcpy(output_ + output_used_, text, size);
    output_used_ += size;
    return true;
}

// What the buffer holds goes out first, and the text is collected in the emptied buffer, or
// written directly if it is larger than the whole buffer; unbuffered, it goes out at once.
bool ConsoleStreams::collect_past_room(const char* text, std::size_t size) {
    if (!buffering()) return put(text, size);
    const bool flushed = flush();
    if (size > stream_buffer_size) return put(text, size) && flushed;
    std::memcpy(output_, text, size);
    output_used_ = size;
    return flushed;
}

bool ConsoleStreams::flush() {
    if (output_used_ == 0) return true;
    std::size_t held = output_used_;
    output_used_ = 0; // what the system refused is dropped, not retried
    return put(output_, held);
}

bool ConsoleStreams::put(const char* bytes, std::size_t size) {
    IoResult result = text_mode_write(platform_, output_mode_, output_handle, bytes, size);
    if (result.error == IoError::none) return true;
    if (result.error == IoError::reader_gone) platform_.output_reader_gone();
    remember(output_failure_, result);
    return false;
}

} // namespace lumvark
