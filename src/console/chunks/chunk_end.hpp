// What a chunk is: the piece of input that fills at most one row of the 80-column console,
// ending after a line feed.
#pragma once

#include <cstddef>

namespace lumvark {

// The columns of a row.
inline constexpr int chunk_columns = 80;
// A chunk keeps any escape sequence of up to this many bytes whole, such as a hyperlink with a
// long address. One too long for an empty line buffer counts as the characters it is made of,
// and a stop may fall inside it, where the terminal would swallow the prompt.
inline constexpr std::ptrdiff_t longest_sequence = 4096;
// A line buffer of this size holds any chunk: such a sequence, 80 characters of up to 4 bytes
// each, the line feed that a full row takes with it, and a NUL.
inline constexpr std::ptrdiff_t line_buffer_size = longest_sequence + 4 * chunk_columns + 2;
// The largest chunk, in bytes.
inline constexpr std::size_t largest_chunk = line_buffer_size - 1;
// How far past the bytes there a cut may read (vector blocks); what it finds counts for nothing.
inline constexpr std::size_t chunk_read_slack = 128;

// How single-byte text and UTF-8 text are measured: see chunk_cutter.hpp.
enum class Characters { single_byte, utf8 };

// Where the chunk at the start of some bytes ends.
struct ChunkEnd {
    std::size_t length = 0; // its bytes
    bool complete = false;  // false: the bytes there end before the chunk's end can be told
    bool holds_tab = false; // a tab, whose stop counts from the start of a row
};

} // namespace lumvark
