// Bytes classified a word of 64 at a time, a bit for each byte, in blocks of whatever width
// the vector unit has. A `Blocks` type gives the operations on one block:
//   Vector, size; load, store, splat, equal, greater (signed), smaller and larger (unsigned),
//   minus, minus_saturated (signed), below (a - b, unsigned and saturated: not 0 where b is
//   below a), either, both, but_not; signs (a bit for each byte whose top bit is set), any (a
//   byte not 0), any_signs (a byte whose top bit is set).
// Included only by the files that instantiate it, one for each width: everything here is
// local to them, so that no copy built for one processor can stand in for another's.
#pragma once

#include <cstddef>
#include <cstdint>
#if defined(__BMI__) || defined(__BMI2__)
#include <immintrin.h>
#endif

#include "console/chunks/vector_cuts.hpp"

namespace lumvark {
namespace {

using Word = std::uint64_t;
constexpr std::size_t word_size = 64;

// The bits below `count`.
Word low_bits(std::size_t count) {
    return count >= word_size ? ~Word{0} : (Word{1} << count) - 1;
}

// The bits of `bits` below `count`, which is below 256.
Word bits_below(Word bits, std::size_t count) {
#if defined(__BMI2__)
    return _bzhi_u64(bits, static_cast<unsigned>(count));
#else
    return bits & low_bits(count);
#endif
}

int count_bits(Word bits) {
    return __builtin_popcountll(bits);
}

std::size_t first_bit(Word bits) {
    return static_cast<unsigned>(__builtin_ctzll(bits));
}

// The same, or the word's size where no bit is set: where the processor has the one
// instruction for it, without a branch that the compiler would take further.
std::size_t first_bit_or_end(Word bits) {
#if defined(__BMI__)
    return _tzcnt_u64(bits);
#else
    return bits == 0 ? word_size : first_bit(bits);
#endif
}

// `first` and `second` set to `if_any_first` and `if_any_second` where `bits` has a bit set,
// and left as they are where it has none: by conditional moves, which the compiler is told to
// use here, as it would otherwise branch where a branch is often mispredicted.
template <class First, class Second>
[[gnu::always_inline]] inline void choose_if_any(Word bits, First& first, First if_any_first,
                                                 Second& second, Second if_any_second) {
#if defined(__x86_64__) && defined(__GNUC__)
    __asm__("test %[bits], %[bits]\n\t"
            "cmovnz %[if_any_first], %[first]\n\t"
            "cmovnz %[if_any_second], %[second]"
            : [first] "+r"(first), [second] "+r"(second)
            : [bits] "r"(bits), [if_any_first] "r"(if_any_first), [if_any_second] "r"(if_any_second)
            : "cc");
#else
    if (bits != 0) {
        first = if_any_first;
        second = if_any_second;
    }
#endif
}

// 63 - the leading zeros, as the one instruction that finds it (GCC's own builtin for it is
// the one that needs no widening after).
std::size_t last_bit(Word bits) {
#if defined(__GNUC__) && !defined(__clang__)
    return static_cast<std::size_t>(__builtin_ia32_bsrdi(static_cast<long long>(bits)));
#else
    return static_cast<unsigned>(__builtin_clzll(bits)) ^ 63u;
#endif
}

// `value` set to `base` + `offset` + the place of the last bit of `bits` where it has one, and
// left as it is where it has none: the one instruction that finds the bit also tells whether
// there is one, for the conditional move.
template <std::size_t offset>
[[gnu::always_inline]] inline void move_past_last_bit(Word bits, std::size_t base,
                                                      std::size_t& value) {
#if defined(__x86_64__) && defined(__GNUC__)
    std::size_t moved; // of no use where there is no bit
    __asm__("bsr %[bits], %[moved]\n\t"
            "lea %c[offset](%[base], %[moved]), %[moved]\n\t"
            "cmovnz %[moved], %[value]"
            : [value] "+r"(value), [moved] "=&r"(moved)
            : [bits] "r"(bits), [base] "r"(base), [offset] "i"(offset)
            : "cc");
#else
    if (bits != 0) value = base + offset + last_bit(bits);
#endif
}

// The place of the bit of `bits` with `below` set bits before it, for any count: deposited
// where the processor can, or by the bits of each byte, then those of each byte and the bytes
// before it, all at once.
std::size_t select_bit(Word bits, std::size_t below) {
#if defined(__BMI2__)
    return first_bit(_pdep_u64(Word{1} << below, bits));
#else
    constexpr Word ones = 0x0101010101010101;
    Word counts = bits - ((bits >> 1) & 0x5555555555555555);
    counts = (counts & 0x3333333333333333) + ((counts >> 2) & 0x3333333333333333);
    counts = (counts + (counts >> 4)) & 0x0F0F0F0F0F0F0F0F;
    const Word through = counts * ones;
    // The first byte through which more than `below` bits lie, and the bit in it.
    const Word past = ((through | 0x80 * ones) - (below + 1) * ones) & 0x80 * ones;
    const std::size_t byte = first_bit(past) / 8 * 8;
    Word in_byte = bits >> byte & 0xFF;
    for (std::size_t left = below - ((through << 8) >> byte & 0xFF); left > 0; --left)
        in_byte &= in_byte - 1;
    return byte + first_bit(in_byte);
#endif
}

// The place of the `count`-th bit of `bits` (counted from 1), for a count of a few.
std::size_t nth_bit(Word bits, std::size_t count) {
#if defined(__BMI2__)
    return select_bit(bits, count - 1);
#else
    for (; count > 1; --count)
        bits &= bits - 1;
    return first_bit(bits);
#endif
}

template <class Blocks>
[[gnu::always_inline]] inline Word byte_mask(const unsigned char* at, unsigned char byte) {
    const auto wanted = Blocks::splat(byte);
    Word bits = 0;
    for (std::size_t i = 0; i < word_size; i += Blocks::size)
        bits |= Word{Blocks::signs(Blocks::equal(Blocks::load(at + i), wanted))} << i;
    return bits;
}

// A word of input on its way to the output.
template <class Blocks> void copy_word(const unsigned char* from, char* to) {
    for (std::size_t i = 0; i < word_size; i += Blocks::size)
        Blocks::store(to + i, Blocks::load(from + i));
}

// The vectors common words are compared with, read once from block_bytes for a loop.
template <class Blocks> struct CommonBytes {
    typename Blocks::Vector line_feed = Blocks::load(block_bytes.line_feed.bytes);
    typename Blocks::Vector first_printable = Blocks::load(block_bytes.first_printable.bytes);
};

// The line feeds of a word whose other bytes are all a column each: printable ASCII with
// `terminal_columns`, any byte without. False, and no feeds, for any other word. With
// `copying` the word is stored at `to` on the way.
template <class Blocks, bool terminal_columns, bool copying>
[[gnu::always_inline]] inline bool common_word(const unsigned char* at, char* to,
                                               const CommonBytes<Blocks>& bytes, Word& feeds) {
    auto others = Blocks::splat(0); // bytes other than printable ASCII and line feeds, by sign
    Word bits = 0;
    for (std::size_t i = 0; i < word_size; i += Blocks::size) {
        const auto block = Blocks::load(at + i);
        if constexpr (copying) Blocks::store(to + i, block);
        const auto line_feeds = Blocks::equal(block, bytes.line_feed);
        bits |= Word{Blocks::signs(line_feeds)} << i;
        // Less 0x20, saturated and signed, only printable ASCII stays positive.
        if constexpr (terminal_columns)
            others = Blocks::either(
                others,
                Blocks::but_not(Blocks::minus_saturated(block, bytes.first_printable), line_feeds));
    }
    if (terminal_columns && Blocks::any_signs(others)) return false;
    feeds = bits;
    return true;
}

// The same for the bytes of a word marked in `there`, the others not looked at.
template <class Blocks, bool terminal_columns, bool copying>
[[gnu::always_inline]] inline bool common_word_part(const unsigned char* at, char* to,
                                                    const CommonBytes<Blocks>& bytes, Word there,
                                                    Word& feeds) {
    Word bits = 0;
    Word others = 0;
    for (std::size_t i = 0; i < word_size; i += Blocks::size) {
        const auto block = Blocks::load(at + i);
        if constexpr (copying) Blocks::store(to + i, block);
        const auto line_feeds = Blocks::equal(block, bytes.line_feed);
        bits |= Word{Blocks::signs(line_feeds)} << i;
        if constexpr (terminal_columns)
            others |= Word{Blocks::signs(Blocks::but_not(
                          Blocks::minus_saturated(block, bytes.first_printable), line_feeds))}
                      << i;
    }
    if ((others & there) != 0) return false;
    feeds = bits & there;
    return true;
}

// Whether a word holds bytes from 0xE0 on, the leads of three and four bytes.
template <class Blocks>
[[gnu::always_inline]] inline bool word_holds_long_leads(const unsigned char* at,
                                                         typename Blocks::Vector first_long) {
    auto highest = Blocks::load(at);
    for (std::size_t i = Blocks::size; i < word_size; i += Blocks::size)
        highest = Blocks::larger(highest, Blocks::load(at + i));
    return Blocks::any(Blocks::equal(Blocks::smaller(highest, first_long), first_long));
}

template <class Blocks> bool holds_long_leads(const unsigned char* at) {
    return word_holds_long_leads<Blocks>(at, Blocks::splat(0xE0));
}

// The units of a word of UTF-8 text, a bit for each byte.
struct UnitMasks {
    Word line_feeds = 0;
    Word plain = 0; // printable ASCII, line feeds, continuation bytes and plain leads
    Word continuations = 0;
    Word leads = 0; // of characters of one width (see PlainLeads): narrow or wide
    Word wide = 0;  // of those, the wide ones
};

// Classifies words of UTF-8 text into units. The vectors of the leads it compares with are
// read from `leads`, where they were made once.
template <class Blocks> class UnitClassifier {
    using Vector = typename Blocks::Vector;
    static_assert(Blocks::size <= sizeof(ByteSplat::bytes), "a splat fills the widest block");

    // A range of leads, by the vectors it is tested with: see SplatRange.
    struct Range {
        Vector base;
        Vector limit;
        explicit Range(const SplatRange& range)
            : base(Blocks::load(range.base.bytes)), limit(Blocks::load(range.limit.bytes)) {}
        [[gnu::always_inline]] Vector holds(Vector block) const {
            return Blocks::greater(limit, Blocks::minus(block, base));
        }
    };

  public:
    // The vectors are copied out of `leads`: held as values, they stay in registers across the
    // stores of a copy, which might otherwise change them.
    explicit UnitClassifier(const PlainLeads& leads)
        : line_feed_(Blocks::load(leads.line_feed.bytes)),
          last_control_(Blocks::load(leads.last_control.bytes)),
          controls_end_(Blocks::load(leads.controls_end.bytes)),
          below_lead_(Blocks::load(leads.first_lead.bytes)),
          first_long_(Blocks::load(leads.first_long_lead.bytes)),
          last_narrow_(Blocks::load(leads.last_narrow.bytes)),
          narrow_{Range(leads.narrow[0]), Range(leads.narrow[1])}, wide_{Range(leads.wide[0]),
                                                                         Range(leads.wide[1])},
          wide_from_lead_(Blocks::load(leads.wide_from_lead.bytes)),
          wide_seconds_(leads.wide_seconds), unlearned_(leads.unlearned) {}

    // Told apart for words with leads of three or four bytes and those without, as most words
    // of a text hold none or many: neither asks block by block, and the wide leads of the
    // second stay none.
    [[gnu::always_inline]] inline UnitMasks operator()(const unsigned char* at) const {
        UnitMasks masks;
        if (holds_long_leads(at)) {
            for (std::size_t i = 0; i < word_size; i += Blocks::size)
                add_block<true>(masks, at + i, i);
        } else {
            for (std::size_t i = 0; i < word_size; i += Blocks::size)
                add_block<false>(masks, at + i, i);
        }
        return masks;
    }

    // The masks of a word without control characters but line feeds, stored at `to` on the way
    // with `copying`: told with fewer tests, and without UnitMasks::plain. Where every
    // continuation byte is claimed by a plain lead before it, and every claim is one, each unit
    // of such a word is plain or a lone byte of one column; but the last byte, which may also
    // be the lead of a character that goes on in the next word. False for any other word, whose
    // masks are then unfinished; without `long_leads`, also for a word with leads of three or
    // four bytes, whose wide ones are not told.
    template <bool long_leads, bool copying>
    [[gnu::always_inline]] inline bool word_without_controls(const unsigned char* at, char* to,
                                                             UnitMasks& masks) const {
        Vector controls = Blocks::splat(0);
        for (std::size_t i = 0; i < word_size; i += Blocks::size) {
            const Vector block = Blocks::load(at + i);
            if constexpr (copying) Blocks::store(to + i, block);
            const Vector line_feeds = Blocks::equal(block, line_feed_);
            masks.line_feeds |= Word{Blocks::signs(line_feeds)} << i;
            masks.continuations |= Word{Blocks::signs(Blocks::greater(below_lead_, block))} << i;
            Vector leads = Blocks::either(narrow_[0].holds(block), narrow_[1].holds(block));
            if constexpr (long_leads) {
                const Vector wide = wide_leads(block, at + i);
                masks.wide |= Word{Blocks::signs(wide)} << i;
                leads = Blocks::either(leads, wide);
            }
            masks.leads |= Word{Blocks::signs(leads)} << i;
            // Not 0 below 0x20, unsigned and saturated; without long leads, also from 0xE0 on,
            // which less 0x20 are above 0xBF, as the controls are.
            const Vector unwanted =
                long_leads ? Blocks::below(controls_end_, block)
                           : Blocks::below(Blocks::minus(block, controls_end_), last_narrow_);
            controls = Blocks::either(controls, Blocks::but_not(unwanted, line_feeds));
        }
        return !Blocks::any(controls);
    }

    // The leads of a word of the kinds not learned yet, a bit for each byte.
    [[gnu::always_inline]] inline Word unlearned_leads(const unsigned char* at) const {
        Word bits = 0;
        for (std::size_t i = 0; i < word_size; i += Blocks::size)
            bits |= Word{Blocks::signs(unlearned_.holds(Blocks::load(at + i)))} << i;
        return bits;
    }

  private:
    [[gnu::always_inline]] inline bool holds_long_leads(const unsigned char* at) const {
        return word_holds_long_leads<Blocks>(at, first_long_);
    }

    template <bool long_leads>
    [[gnu::always_inline]] inline void add_block(UnitMasks& masks, const unsigned char* at,
                                                 std::size_t i) const {
        const Vector block = Blocks::load(at);
        const Vector line_feeds = Blocks::equal(block, line_feed_);
        masks.line_feeds |= Word{Blocks::signs(line_feeds)} << i;
        const Vector continuations = Blocks::greater(below_lead_, block);
        masks.continuations |= Word{Blocks::signs(continuations)} << i;
        Vector leads = Blocks::either(narrow_[0].holds(block), narrow_[1].holds(block));
        if constexpr (long_leads) {
            const Vector wide = wide_leads(block, at);
            masks.wide |= Word{Blocks::signs(wide)} << i;
            leads = Blocks::either(leads, wide);
        }
        masks.leads |= Word{Blocks::signs(leads)} << i;
        // Signed, bytes above 0x7F are below the last control.
        const Vector printable = Blocks::greater(block, last_control_);
        const Vector plain = Blocks::either(Blocks::either(printable, line_feeds),
                                            Blocks::either(continuations, leads));
        masks.plain |= Word{Blocks::signs(plain)} << i;
    }

    // The leads of a block's wide characters: by the lead, or by the lead and its second byte.
    [[gnu::always_inline]] inline Vector wide_leads(Vector block, const unsigned char* at) const {
        const Vector wide_from = Blocks::both(Blocks::equal(block, wide_from_lead_),
                                              wide_seconds_.holds(Blocks::load(at + 1)));
        return Blocks::either(Blocks::either(wide_[0].holds(block), wide_[1].holds(block)),
                              wide_from);
    }

    Vector line_feed_;
    Vector last_control_;
    Vector controls_end_;
    Vector below_lead_; // signed: only 0x80 to 0xBF are below it
    Vector first_long_;
    Vector last_narrow_; // 0xBF: see word_without_controls
    Range narrow_[2];
    Range wide_[2];
    Vector wide_from_lead_;
    Range wide_seconds_;
    Range unlearned_;
};

} // namespace
} // namespace lumvark
