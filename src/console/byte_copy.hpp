// The copy on the per-chunk input path, finding the line feed while it copies, 16 bytes at a
// time where the processor has SSE2 (every x86-64 does): a chunk costs a few instructions
// per 16 characters instead of two library calls and two passes.
#pragma once

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lumvark {

// How far the copies below may read past their source and write past their destination.
inline constexpr std::size_t copy_slack = 16;

// Copies from `from` up to and including the first LF, at most `limit` bytes, and yields how
// many were copied. It may read up to copy_slack bytes past from + limit (the source must have
// that much readable room) and may write past the copied bytes, but never at or past `to_end`.
inline std::size_t copy_through_line_feed(char* to, const char* to_end, const char* from,
                                          std::size_t limit) {
#if defined(__SSE2__)
    const __m128i line_feed = _mm_set1_epi8('\n');
    std::size_t at = 0;
    for (; at + 16 <= limit; at += 16) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), block);
        unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, line_feed)));
        if (hits != 0) return at + static_cast<std::size_t>(__builtin_ctz(hits)) + 1;
    }
    if (at == limit) return limit;
    // Fewer than 16 bytes left: one more block, read into the source's slack.
    std::size_t left = limit - at;
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
    unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, line_feed)));
    hits &= (1u << left) - 1;
    std::size_t count = hits != 0 ? static_cast<std::size_t>(__builtin_ctz(hits)) + 1 : left;
    if (to_end - (to + at) >= 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), block);
    else
        std::memcpy(to + at, from + at, count);
    return at + count;
#else
    (void)to_end;
    const void* line_feed = std::memchr(from, '\n', limit);
    std::size_t count =
        line_feed ? static_cast<std::size_t>(static_cast<const char*>(line_feed) - from) + 1
                  : limit;
    std::memcpy(to, from, count);
    return count;
#endif
}

// Copies `count` bytes (a multiple of 16) from `from` to `to`, and yields the place of the
// first LF or byte above 0x7F among them (where UTF-8 text needs a closer look), or `count`
// if there is none. It copies whole blocks of 16, so it may copy up to 15 bytes past that
// place; `to` must have room for `count` bytes, and `from` must be readable as far.
template <std::size_t count>
inline std::size_t copy_ascii_up_to_line_feed(char* to, const char* from) {
    static_assert(count % 16 == 0);
#if defined(__SSE2__)
    const __m128i line_feed = _mm_set1_epi8('\n');
#pragma GCC unroll 8
    for (std::size_t at = 0; at < count; at += 16) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), block);
        // A byte's top bit marks it as non-ASCII.
        auto hits = static_cast<unsigned>(_mm_movemask_epi8(block)) |
                    static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, line_feed)));
        if (hits != 0) return at + static_cast<unsigned>(__builtin_ctz(hits));
    }
    return count;
#else
    for (std::size_t at = 0; at < count; ++at) {
        to[at] = from[at];
        if (from[at] == '\n' || static_cast<unsigned char>(from[at]) > 0x7F) return at;
    }
    return count;
#endif
}

} // namespace lumvark
