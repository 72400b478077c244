#include "console/chunks/chunk_cutter.hpp"

#include <cstring>

#if LUMVARK_UTF8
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

ChunkEnd ChunkCutter::cut(const char* text, std::size_t available, bool input_ended,
                          std::size_t room) const {
#if LUMVARK_UTF8
    if (characters_ == Characters::utf8)
        return cut_by_terminal_columns(reinterpret_cast<const unsigned char*>(text), available,
                                       input_ended, room);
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
