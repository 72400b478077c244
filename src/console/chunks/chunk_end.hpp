// What a chunk is: the piece of input that fills at most one row of the 80-column console,
// ending after a line feed.
#pragma once

#include <cstddef>

namespace lumvark {

// The columns of a row.
inline constexpr int chunk_columns = 80;
// A line buffer of this size holds any chunk: 80 characters of up to 4 bytes each, the line
// feed that a full row takes with it, and a NUL.
inline constexpr std::ptrdiff_t line_buffer_size = 4 * chunk_columns + 2;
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
