// Where a chunk ends: the one place that cuts input into chunks, for both kinds of text.
//   - Single-byte text (the code pages that go with CR LF line ends): a byte is a character
//     and a column; a chunk is at most 80 bytes, through the first line feed.
//   - UTF-8 text: the columns a terminal shows (see terminal_columns.hpp), at most 80.
#pragma once

#include <cstddef>

#include "console/chunks/chunk_end.hpp"

namespace lumvark {

class ChunkCutter {
  public:
    explicit ChunkCutter(Characters characters) : characters_(characters) {}

    // The chunk at `text`, of at most `room` bytes: see ChunkEnd. `available` bytes are
    // there, and may be read up to chunk_read_slack bytes further; with `input_ended`
    // nothing follows them. A chunk is complete whenever 2 * room + 1 bytes are there.
    ChunkEnd cut(const char* text, std::size_t available, bool input_ended, std::size_t room) const;

    // The columns a NUL-terminated text takes.
    std::size_t columns(const char* text) const;

    Characters characters() const { return characters_; }

  private:
    Characters characters_;
};

} // namespace lumvark
