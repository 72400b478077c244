// Cutting UTF-8 text into pieces that fit a number of console columns. The text is taken in
// units: a valid character (its bytes together, its width in columns), or a byte that does
// not begin a valid, complete, shortest-form character, which stands alone as 1 column so
// that no input is lost or merged into its neighbours.
#pragma once

#include <cstddef>

namespace lumvark {

struct Utf8Cut {
    std::size_t bytes; // of whole units, copied
    int columns;       // that they take
    bool complete;     // an LF was taken, or the next unit does not fit: the piece is done
};

// Copies whole units from `from` (`available` bytes) to `to`, at most `room` bytes and
// `columns` columns, through the first LF. A unit of 0 columns still joins a full piece,
// so that a combining mark stays with the character it belongs to. The piece is incomplete
// when the bytes ran out first, or end in the start of a character whose rest is not there
// yet; with `input_ended` that start counts as single bytes instead. `to` may be written up
// to `room` bytes; `from` is read up to copy_slack bytes past `available` (see byte_copy.hpp).
Utf8Cut copy_utf8_units(char* to, const char* from, std::size_t available, bool input_ended,
                        std::size_t room, int columns);

// The common chunk, taken in one pass: when the chunk at `from` lies whole among its
// `available` bytes and holds only ASCII and one-column two-byte characters whose leads lie
// in the run last met, it is copied to `to` and its length yielded; otherwise 0, and the
// chunk is for copy_utf8_units. The first `ascii` bytes (fewer than `available`) are ASCII
// without an LF and already in `to`. `to` is written up to 2 * columns + 32 bytes, and
// `from` read as far, but never more than plain_chunk_slack bytes past `available`.
// The way that suits the processor is chosen as the program starts.
using PlainChunkCopy = std::size_t (*)(char* to, const char* from, std::size_t ascii,
                                       std::size_t available, std::size_t columns);
extern const PlainChunkCopy copy_plain_utf8_chunk;

// The columns a NUL-terminated UTF-8 text takes.
std::size_t utf8_columns(const char* text);

} // namespace lumvark
