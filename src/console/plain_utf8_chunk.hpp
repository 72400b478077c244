// The common chunk of UTF-8 text, taken in one pass over blocks of bytes: written once for
// each width of vector the processor may offer (utf8_text.cpp, plain_utf8_chunk_avx2.cpp).
// A `Blocks` type gives the vector operations on bytes (see Blocks128 in utf8_text.cpp).
#pragma once

#include <cstddef>

namespace lumvark {

// How far copy_plain_chunk may read past the bytes there, with the widest blocks.
inline constexpr std::size_t plain_chunk_slack = 33;
// How far past two bytes a column it may write its copy.
inline constexpr std::size_t plain_chunk_overrun = 32;

// The leads of the run of one-column two-byte characters last met (see char_width.hpp), as
// the block test takes them: a byte minus (first + 128) is below (last - first + 1 - 128)
// exactly when it lies in the run, both taken as signed. Kept by utf8_text.cpp.
struct PlainRun {
    unsigned char base;  // first + 128
    unsigned char limit; // last - first + 1 + 128, or 0x80 (nothing below) for no run
};
extern PlainRun plain_run;

// Bytes 0xFF, then as many 0: read from 32 - n on, the lanes before n are set.
extern const unsigned char lane_mask_source[64];

// The chunk at `from`, when it holds only ASCII and one-column two-byte characters of the
// run, and lies whole among the `available` bytes: copied to `to` and its length yielded;
// otherwise 0. The first `ascii` bytes are ASCII without an LF, already in `to`, and the
// byte at `ascii` is there. `to` is written up to 2 * row + Blocks::size bytes, and `from`
// read as far plus one, but never more than plain_chunk_slack bytes past `available`.
template <class Blocks>
std::size_t copy_plain_chunk(char* to, const unsigned char* from, std::size_t ascii,
                             std::size_t available, std::size_t row) {
    using Vector = typename Blocks::Vector;
    constexpr std::size_t size = Blocks::size;
    // A row of such units ends within 2 * row bytes; the unit after it is looked at too.
    const std::size_t most = 2 * row + 1;
    const std::size_t end = available < most ? available : most;
    // Each lead is checked against the byte after it: a continuation byte before all the
    // leads, that is at `ascii`, has none to be checked against.
    if ((from[ascii] & 0xC0) == 0x80) return 0;
    const Vector line_feed = Blocks::splat('\n');
    const Vector below_lead = Blocks::splat(0xC0); // signed: only 0x80 to 0xBF are below
    const Vector base = Blocks::splat(plain_run.base);
    const Vector limit = Blocks::splat(plain_run.limit);
    Vector continuations = Blocks::zero(); // counted per lane, negated
    Vector wrong = Blocks::zero();         // in its sign bit: a unit that is not plain
    std::size_t at = ascii / size * size;
    std::size_t length = 0;
    for (;;) {
        const Vector block = Blocks::load(from + at);
        Blocks::store(to + at, block);
        const unsigned line_feeds = Blocks::signs(Blocks::equal(block, line_feed));
        const Vector is_continuation = Blocks::greater(below_lead, block);
        const Vector leads = Blocks::greater(limit, Blocks::minus(block, base));
        const Vector continued = Blocks::greater(below_lead, Blocks::load(from + at + 1));
        // A lead without a continuation after it, a continuation after anything else, or a
        // byte of another kind.
        const Vector here =
            Blocks::either(Blocks::exclusive_or(leads, continued),
                           Blocks::but_not(Blocks::either(leads, is_continuation), block));
        if (line_feeds != 0) {
            const auto before = static_cast<unsigned>(__builtin_ctz(line_feeds));
            if (at + before + 1 > available) return 0;
            const Vector in_line = Blocks::load(lane_mask_source + 32 - before);
            wrong = Blocks::either(wrong, Blocks::both(here, in_line));
            continuations = Blocks::minus(continuations, Blocks::both(is_continuation, in_line));
            length = at + before + 1;
            break;
        }
        wrong = Blocks::either(wrong, here);
        continuations = Blocks::minus(continuations, is_continuation);
        at += size;
        if (at >= end) {
            // No LF: the row is full before it, if the unit that no longer fits is there.
            if (available < most) return 0;
            break;
        }
    }
    if (Blocks::signs(wrong) != 0) return 0;
    if (length != 0 && length - Blocks::sum(continuations) <= row) return length;
    // The row ends before the line: at the start of unit row + 1, each unit one column.
    std::size_t units_left = row;
    at = ascii / size * size;
    if (at >= units_left) return units_left;
    units_left -= at;
    for (;; at += size) {
        const Vector is_continuation = Blocks::greater(below_lead, Blocks::load(from + at));
        unsigned starts = ~Blocks::signs(is_continuation) & Blocks::all_lanes;
        const std::size_t count =
            size - Blocks::sum(Blocks::minus(Blocks::zero(), is_continuation));
        if (count > units_left) {
            for (; units_left > 0; --units_left)
                starts &= starts - 1;
            return at + static_cast<std::size_t>(__builtin_ctz(starts));
        }
        units_left -= count;
    }
}

#if defined(__SSE2__)
// copy_plain_chunk in blocks of 16 bytes.
std::size_t copy_plain_chunk_sse2(char* to, const char* from, std::size_t ascii,
                                  std::size_t available, std::size_t row);
#endif
#if defined(LUMVARK_AVX2_BLOCKS)
// copy_plain_chunk in blocks of 32 bytes: only for a processor with AVX2.
std::size_t copy_plain_chunk_avx2(char* to, const char* from, std::size_t ascii,
                                  std::size_t available, std::size_t row);
#endif

} // namespace lumvark
