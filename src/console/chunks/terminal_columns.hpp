// UTF-8 text measured in the columns a terminal shows it in. The text is taken in units:
//   - a valid character, its bytes together: its width (see char_width.hpp);
//   - a byte that does not begin a valid, complete, shortest-form character: 1 column on its
//     own, so that no input is lost or merged into its neighbours;
//   - a tab: up to the next multiple of 8 columns;
//   - a CR before a line feed: no column, as part of the line's end;
//   - an escape sequence (see escape_sequence.hpp): no column, and never cut;
//   - any other ASCII byte, control characters and NUL included: 1 column.
// This is the plain, careful cut: the faster ways of the bulk path must agree with it.
#pragma once

#include <cstddef>

#include "console/chunks/chunk_end.hpp"

namespace lumvark {

// The chunk at `text`: units through the first line feed, within chunk_columns columns and
// `room` bytes. A unit of no column joins even a full row, and so does the line feed that
// follows a full row: on a terminal that row is one row. `available` bytes are there; with
// `input_ended` nothing follows them, and an unfinished character or sequence there counts
// byte by byte; otherwise the chunk may be incomplete. It is complete whenever at least
// 2 * room + 1 bytes are there.
ChunkEnd cut_by_terminal_columns(const unsigned char* text, std::size_t available, bool input_ended,
                                 std::size_t room);

// The columns a NUL-terminated text takes.
std::size_t terminal_columns(const char* text);

} // namespace lumvark
