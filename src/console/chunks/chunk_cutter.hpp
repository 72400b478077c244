// Where a chunk ends: the one place that cuts input into chunks, for both kinds of text.
//   - Single-byte text (the code pages that go with CR LF line ends): a byte is a character
//     and a column; a chunk is at most 80 bytes, through the first line feed.
//   - UTF-8 text: the columns a terminal shows (see terminal_columns.hpp), at most 80.
// The careful cut measures a unit at a time; the common chunks are found faster in blocks
// (see vector_cuts.hpp), and always where the careful cut would end them.
#pragma once

#include <cstddef>

#include "console/chunks/chunk_end.hpp"
#include "console/chunks/vector_cuts.hpp"

namespace lumvark {

class ChunkCutter {
  public:
    // Which way of cutting suits the processor is decided here, once.
    explicit ChunkCutter(Characters characters);
    ChunkCutter(const ChunkCutter&) = delete; // it points into itself
    ChunkCutter& operator=(const ChunkCutter&) = delete;

    // The chunk at `text`, of at most `room` bytes: see ChunkEnd. `available` bytes are
    // there, and may be read up to chunk_read_slack bytes further; with `input_ended`
    // nothing follows them. A chunk is complete whenever 2 * room + 1 bytes are there.
    // With `tried`, fast_chunks() has just met a unit there that needs care: the quick ways
    // are not tried again, unless the chunk holds a kind of character beyond ASCII they
    // have not met before (see plain_leads_).
    enum class Tried { nothing, quick_ways };
    ChunkEnd cut(const char* text, std::size_t available, bool input_ended, std::size_t room,
                 Tried tried = Tried::nothing);

    // The chunks at `text` that can be told quickly, copied to `copy_to` if it is not null:
    // see VectorCuts::fast_chunks. It may take fewer than there are, none where the processor
    // offers no quicker way than cut(). Here, not out of line: it is asked for every stretch,
    // and would cost a call more.
    FastChunks fast_chunks(const char* text, std::size_t available, std::size_t most,
                           std::size_t budget, char* copy_to) const {
        if (copy_to != nullptr && copying_scan_ != nullptr)
            return copying_scan_(text, available, most, budget, leads_, copy_to);
        if (vector_cuts_.fast_chunks == nullptr) return {};
        return vector_cuts_.fast_chunks(text, available, most, budget, leads_, copy_to);
    }

    // The columns a NUL-terminated text takes.
    std::size_t columns(const char* text) const;

    Characters characters() const { return characters_; }

  private:
    Characters characters_;
    VectorCuts vector_cuts_;
    VectorCuts::Scan copying_scan_; // of vector_cuts_, for this kind of text
    // For UTF-8 text; none at first. The two-byte leads and the three-byte ones are each
    // learned once the quick ways stop at a chunk holding such a character (see
    // plain_leads.hpp), which they do at the first one, even in a short line: whether any
    // were, of the first `size` bytes at `text`.
    bool learn_leads_in(const char* text, std::size_t size);
    PlainLeads plain_leads_;
    const PlainLeads* leads_; // plain_leads_ for UTF-8 text, none for single bytes
};

} // namespace lumvark
