#include "console/chunks/chunk_cutter.hpp"

#include <algorithm>
#include <cstring>

#if LUMVARK_UTF8
#include "console/chunks/plain_leads.hpp"
#include "console/chunks/terminal_columns.hpp"
#endif

namespace lumvark {

namespace {

ChunkEnd cut_single_bytes(const char* text, std::size_t available, bool input_ended,
                          std::size_t room) {
    const std::size_t most = room < chunk_columns ? room : chunk_columns;
    const std::size_t limit = available < most ? available : most;
    const void* line_feed = std::memchr(text, '\n', limit);
    if (line_feed != nullptr)
        return {static_cast<std::size_t>(static_cast<const char*>(line_feed) - text) + 1, true};
    return {limit, limit == most || input_ended};
}

} // namespace

ChunkCutter::ChunkCutter(Characters characters)
    : characters_(characters), vector_cuts_(vector_cuts_for_this_processor()),
      copying_scan_(characters == Characters::utf8 ? vector_cuts_.copying_utf8
                                                   : vector_cuts_.copying_single_bytes),
      leads_(characters == Characters::utf8 ? &plain_leads_ : nullptr) {}

#if LUMVARK_UTF8
bool ChunkCutter::learn_leads_in(const char* text, std::size_t size) {
    bool learned = false;
    for (std::size_t i = 0; i < size && text[i] != '\n'; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= first_two_byte_lead && byte < first_three_byte_lead &&
            !plain_leads_.narrow_learned) {
            learn_narrow_leads(plain_leads_);
            learned = true;
        } else if (byte >= first_three_byte_lead && byte < first_four_byte_lead &&
                   !plain_leads_.wide_learned) {
            learn_wide_leads(plain_leads_);
            learned = true;
        }
    }
    return learned;
}
#endif

ChunkEnd ChunkCutter::cut(const char* text, std::size_t available, bool input_ended,
                          std::size_t room, [[maybe_unused]] Tried tried) {
#if LUMVARK_UTF8
    if (characters_ == Characters::utf8) {
        // The quick ways stopped at a chunk with a kind of character beyond ASCII they have
        // not met before: from now on they measure those whose lead tells their width.
        if (tried == Tried::quick_ways &&
            !(plain_leads_.narrow_learned && plain_leads_.wide_learned) &&
            learn_leads_in(text, std::min(available, room)))
            tried = Tried::nothing;
        // No more bytes than a row has columns and the room holds, without a line feed or a
        // tab, cannot make a chunk yet: no character takes more columns than it has bytes, but
        // a tab.
        if (!input_ended && available <= chunk_columns && available <= room &&
            std::memchr(text, '\n', available) == nullptr &&
            std::memchr(text, '\t', available) == nullptr)
            return {0, false};
        if (vector_cuts_.fast_chunks != nullptr && tried == Tried::nothing) {
            const FastChunks quick =
                vector_cuts_.fast_chunks(text, available, 1, room, &plain_leads_, nullptr);
            if (quick.chunks == 1) return {quick.bytes, true};
            // Told so far, to the end of the bytes there, with room to spare: more are needed.
            if (quick.stop == ScanStop::out_of_bytes && !input_ended && available < room)
                return {0, false};
        }
        return cut_by_terminal_columns(reinterpret_cast<const unsigned char*>(text), available,
                                       input_ended, room);
    }
#endif
    return cut_single_bytes(text, available, input_ended, room);
}

std::size_t ChunkCutter::columns(const char* text) const {
#if LUMVARK_UTF8
    if (characters_ == Characters::utf8) return terminal_columns(text);
#endif
    return std::strlen(text);
}

} // namespace lumvark
