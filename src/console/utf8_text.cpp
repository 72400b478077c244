#include "console/utf8_text.hpp"

#include <cstring>

#include "console/char_width.hpp"
#include "console/plain_utf8_chunk.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lumvark {

namespace {

struct Unit {
    std::size_t length; // 0: the start of a character whose rest is not there yet
    int width;
};

constexpr Unit lone_byte{1, 1};

bool continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The unit at `at`, of which `left` (at least 1) bytes are there.
Unit unit_at(const unsigned char* at, std::size_t left, bool input_ended) {
    const unsigned char lead = at[0];
    if (lead < 0x80) return lone_byte;
    // The second byte's range keeps out overlong forms, surrogates and code points beyond
    // U+10FFFF, so that only the shortest form of a real character is one.
    std::size_t length = 0;
    unsigned char second_low = 0x80, second_high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) second_low = 0xA0;
        if (lead == 0xED) second_high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) second_low = 0x90;
        if (lead == 0xF4) second_high = 0x8F;
    } else {
        return lone_byte; // a continuation byte, 0xC0, 0xC1, 0xF5 to 0xFF
    }
    const std::size_t here = left < length ? left : length;
    if (here >= 2 && (at[1] < second_low || at[1] > second_high)) return lone_byte;
    for (std::size_t i = 2; i < here; ++i) {
        if (!continuation(at[i])) return lone_byte;
    }
    if (here < length) return input_ended ? lone_byte : Unit{0, 0};
    char32_t code_point = lead & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i)
        code_point = code_point << 6 | (at[i] & 0x3Fu);
    return {length, char_width(code_point)};
}

#if defined(__SSE2__)
// Whether a lead lies in the run of one-column two-byte characters last met, by the same
// signed comparison the blocks make (see plain_utf8_chunk.hpp).
bool in_plain_run(unsigned char lead) {
    return static_cast<signed char>(static_cast<unsigned char>(lead - plain_run.base)) <
           static_cast<signed char>(plain_run.limit);
}

PlainRun plain_run_of(LeadRun run) {
    return {static_cast<unsigned char>(run.first + 128),
            static_cast<unsigned char>(run.last - run.first + 1 + 128)};
}

// Recognises the leads of the run in a block.
struct RunTest {
    __m128i base;
    __m128i limit;

    explicit RunTest(PlainRun run)
        : base(_mm_set1_epi8(static_cast<char>(run.base))),
          limit(_mm_set1_epi8(static_cast<char>(run.limit))) {}

    unsigned leads(__m128i block) const {
        return static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpgt_epi8(limit, _mm_sub_epi8(block, base))));
    }
};

// What a block of 16 bytes holds: ASCII and one-column two-byte characters alone (`plain`,
// and how many of its bytes they fill: 15 when the last byte is a lead whose continuation
// is in the next block), and its line feeds.
struct BlockTest {
    __m128i is_continuation;
    unsigned line_feeds;
    unsigned wrong; // bytes of another kind, or leads and continuations not in pairs
};

inline BlockTest test_block(__m128i block, const RunTest& run_test) {
    const __m128i is_continuation = _mm_cmplt_epi8(block, _mm_set1_epi8(static_cast<char>(0xC0)));
    auto line_feeds =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8('\n'))));
    auto high = static_cast<unsigned>(_mm_movemask_epi8(block));
    auto follow = static_cast<unsigned>(_mm_movemask_epi8(is_continuation));
    unsigned leads = run_test.leads(block);
    return {is_continuation, line_feeds, (high ^ follow ^ leads) | ((leads << 1) ^ follow)};
}

int lane_sum(__m128i counts) {
    __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
    return _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
}

// The vector operations on bytes that copy_plain_chunk needs, 16 bytes at a time.
struct Blocks128 {
    using Vector = __m128i;
    static constexpr std::size_t size = 16;
    static constexpr unsigned all_lanes = 0xFFFF;

    static Vector load(const unsigned char* at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    }
    static void store(char* at, Vector bytes) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), bytes);
    }
    static Vector splat(unsigned char byte) { return _mm_set1_epi8(static_cast<char>(byte)); }
    static Vector zero() { return _mm_setzero_si128(); }
    static Vector equal(Vector a, Vector b) { return _mm_cmpeq_epi8(a, b); }
    static Vector greater(Vector a, Vector b) { return _mm_cmpgt_epi8(a, b); }
    static Vector minus(Vector a, Vector b) { return _mm_sub_epi8(a, b); }
    static Vector both(Vector a, Vector b) { return _mm_and_si128(a, b); }
    static Vector either(Vector a, Vector b) { return _mm_or_si128(a, b); }
    static Vector exclusive_or(Vector a, Vector b) { return _mm_xor_si128(a, b); }
    static Vector but_not(Vector a, Vector b) { return _mm_andnot_si128(a, b); } // b & ~a
    static unsigned signs(Vector bytes) { return static_cast<unsigned>(_mm_movemask_epi8(bytes)); }
    static std::size_t sum(Vector counts) { return static_cast<std::size_t>(lane_sum(counts)); }
};

#endif

} // namespace

Utf8Cut copy_utf8_units(char* to, const char* text, std::size_t available, bool input_ended,
                        std::size_t room, int columns) {
    const auto* from = reinterpret_cast<const unsigned char*>(text);
    std::size_t at = 0;
    int taken = 0;
#if defined(__SSE2__)
    // Blocks of 16 bytes that hold only ASCII and one-column two-byte characters (whole,
    // with their leads in the run last met) are taken at once: their columns are their bytes
    // less their continuation bytes. Any other block is taken a unit at a time.
    const std::size_t block_end = available < room ? available : room;
    std::size_t units_until = 0;
    RunTest run_test{plain_run};
    const __m128i line_feed = _mm_set1_epi8('\n');
    const __m128i below_lead = _mm_set1_epi8(static_cast<char>(0xC0));
    const __m128i lane_numbers =
        _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    {
        // Most lines fit the row whole: when the LF comes within the blocks, and their columns
        // within the row, the line is taken at once, without counting as it goes.
        __m128i continuations = _mm_setzero_si128();
        // Blocks of two-byte characters and blanks this long still fit the row, most likely.
        const std::size_t most = columns > 8 ? 2 * static_cast<std::size_t>(columns) - 16 : 0;
        const std::size_t end = block_end < most ? block_end : most;
        while (at + 16 <= end) {
            __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
            BlockTest test = test_block(block, run_test);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), block);
            if (((test.wrong & 0xFFFF) | test.line_feeds) == 0) {
                continuations = _mm_sub_epi8(continuations, test.is_continuation);
                at += 16 - (test.wrong >> 16);
                continue;
            }
            unsigned through_line_feed = test.line_feeds ^ (test.line_feeds - 1);
            if (test.line_feeds != 0 && (test.wrong & through_line_feed) == 0) {
                auto count = static_cast<std::size_t>(__builtin_ctz(test.line_feeds)) + 1;
                __m128i before_end =
                    _mm_cmplt_epi8(lane_numbers, _mm_set1_epi8(static_cast<char>(count)));
                // Counted apart: when the line does not fit, this block is not taken.
                __m128i through_line =
                    _mm_sub_epi8(continuations, _mm_and_si128(test.is_continuation, before_end));
                int line_columns = static_cast<int>(at + count) - lane_sum(through_line);
                if (line_columns <= columns) return {at + count, line_columns, true};
            }
            break;
        }
        // The blocks taken so far stay taken if they fit the row; the rest is taken with care.
        taken = static_cast<int>(at) - lane_sum(continuations);
        if (taken > columns) at = taken = 0;
    }
#endif
    for (;;) {
#if defined(__SSE2__)
        // A block takes at most as many columns as it has bytes: blocks are taken while
        // their bytes fit the columns left, which are then counted, and the blocks go on.
        std::size_t limit = at + static_cast<std::size_t>(columns - taken);
        if (limit > block_end) limit = block_end;
        if (at >= units_until && at < limit) {
            std::size_t start = at; // the columns of the bytes from here are not yet counted
            __m128i continuations = _mm_setzero_si128(); // counted per lane
            while (at < limit) {
                __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
                auto line_feeds =
                    static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, line_feed)));
                auto high = static_cast<unsigned>(_mm_movemask_epi8(block));
                const std::size_t left = limit - at;
                if (left < 16) {
                    if (at != start) break; // count the columns first: more may fit
                    if (at + 16 <= block_end) {
                        // Near the end of the row: a plain block is taken up to the unit that
                        // no longer fits, each of its units one column.
                        BlockTest test = test_block(block, run_test);
                        unsigned reach = test.line_feeds != 0
                                             ? test.line_feeds ^ (test.line_feeds - 1)
                                             : (test.wrong >> 16 != 0 ? 0x7FFF : 0xFFFF);
                        if ((test.wrong & reach) == 0) {
                            auto follow =
                                static_cast<unsigned>(_mm_movemask_epi8(test.is_continuation));
                            unsigned beyond = ~follow & reach; // the units' first bytes
                            int fit = columns - taken;
                            for (; fit > 0 && beyond != 0; --fit)
                                beyond &= beyond - 1;
                            auto count = beyond != 0
                                             ? static_cast<std::size_t>(__builtin_ctz(beyond))
                                             : static_cast<std::size_t>(32 - __builtin_clz(reach));
                            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), block);
                            at += count;
                            taken = columns - fit;
                            if (beyond != 0 || test.line_feeds != 0) return {at, taken, true};
                            start = at;
                            break;
                        }
                        units_until = at + 16;
                        break;
                    }
                    // The last few bytes, read into the source's slack: taken here only when
                    // they are ASCII, as they mostly are.
                    const unsigned in_reach = (1u << left) - 1;
                    line_feeds &= in_reach;
                    unsigned through = line_feeds != 0 ? line_feeds ^ (line_feeds - 1) : in_reach;
                    if ((high & through) != 0) {
                        units_until = limit;
                        break;
                    }
                    auto count = line_feeds != 0
                                     ? static_cast<std::size_t>(__builtin_ctz(line_feeds)) + 1
                                     : left;
                    if (room - at >= 16)
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), block);
                    else
                        std::memcpy(to + at, from + at, count);
                    at += count;
                    taken += static_cast<int>(count);
                    if (line_feeds != 0) return {at, taken, true};
                    start = at;
                    break;
                }
                if ((high | line_feeds) == 0) { // ASCII alone
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), block);
                    at += 16;
                    continue;
                }
                __m128i is_continuation = _mm_cmplt_epi8(block, below_lead);
                auto follow = static_cast<unsigned>(_mm_movemask_epi8(is_continuation));
                unsigned leads = run_test.leads(block);
                // A byte of another kind, or leads and continuations not in pairs. A lead as
                // the last byte has its continuation in the next block (bit 16): the block
                // is then taken without it.
                unsigned wrong = (high ^ follow ^ leads) | ((leads << 1) ^ follow);
                if (((wrong & 0xFFFF) | line_feeds) == 0) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), block);
                    continuations = _mm_sub_epi8(continuations, is_continuation);
                    at += 16 - (wrong >> 16);
                    continue;
                }
                unsigned through_line_feed = line_feeds ^ (line_feeds - 1);
                if (line_feeds != 0 && (wrong & through_line_feed) == 0) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), block);
                    auto count = static_cast<std::size_t>(__builtin_ctz(line_feeds)) + 1;
                    __m128i before_end =
                        _mm_cmplt_epi8(lane_numbers, _mm_set1_epi8(static_cast<char>(count)));
                    continuations =
                        _mm_sub_epi8(continuations, _mm_and_si128(is_continuation, before_end));
                    at += count;
                    taken += static_cast<int>(at - start) - lane_sum(continuations);
                    return {at, taken, true};
                }
                units_until = at + 16;
                break;
            }
            taken += static_cast<int>(at - start) - lane_sum(continuations);
            if (at != start && at >= units_until) continue;
        }
#endif
        if (at == room) return {at, taken, true};
        if (at == available) return {at, taken, false};
        const Unit unit = unit_at(from + at, available - at, input_ended);
        if (unit.length == 0) return {at, taken, false};
        if (unit.width > columns - taken || unit.length > room - at) return {at, taken, true};
        std::memcpy(to + at, from + at, unit.length);
        at += unit.length;
        taken += unit.width;
        if (from[at - 1] == '\n') return {at, taken, true};
#if defined(__SSE2__)
        const unsigned char lead = from[at - unit.length];
        if (unit.length == 2 && !in_plain_run(lead)) {
            LeadRun next = one_column_lead_run(lead);
            if (next.first <= next.last) {
                plain_run = plain_run_of(next);
                run_test = RunTest(plain_run);
            }
        }
#endif
    }
}

PlainRun plain_run{1 + 128, 0x80};

#if defined(__SSE2__)
std::size_t copy_plain_chunk_sse2(char* to, const char* from, std::size_t ascii,
                                  std::size_t available, std::size_t row) {
    return copy_plain_chunk<Blocks128>(to, reinterpret_cast<const unsigned char*>(from), ascii,
                                       available, row);
}
#endif

const unsigned char lane_mask_source[64] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

namespace {
PlainChunkCopy chosen_plain_chunk_copy() {
#if defined(LUMVARK_AVX2_BLOCKS)
    // Asked before main(): the library's own start-up may not have asked yet.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return copy_plain_chunk_avx2;
#endif
#if defined(__SSE2__)
    return copy_plain_chunk_sse2;
#else
    return
        [](char*, const char*, std::size_t, std::size_t, std::size_t) -> std::size_t { return 0; };
#endif
}
} // namespace

const PlainChunkCopy copy_plain_utf8_chunk = chosen_plain_chunk_copy();

std::size_t utf8_columns(const char* text) {
    const auto* from = reinterpret_cast<const unsigned char*>(text);
    std::size_t left = std::strlen(text);
    std::size_t columns = 0;
    while (left > 0) {
        Unit unit = unit_at(from, left, true);
        columns += static_cast<std::size_t>(unit.width);
        from += unit.length;
        left -= unit.length;
    }
    return columns;
}

} // namespace lumvark
