// Bytes classified a word of 64 at a time, a bit for each byte, in blocks of whatever width
// the vector unit has. A `Blocks` type gives the operations on one block:
//   Vector, size; load, splat, equal, greater (signed), smaller and larger (unsigned),
//   minus, minus_saturated (signed), either, both, but_not; signs (a bit for each byte whose
//   top bit is set), any (a byte not 0), any_signs (a byte whose top bit is set).
// Included only by the files that instantiate it, one for each width: everything here is
// local to them, so that no copy built for one processor can stand in for another's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/chunks/vector_cuts.hpp"

namespace lumvark {
namespace {

using Word = std::uint64_t;
constexpr std::size_t word_size = 64;

// The bits below `count`.
Word low_bits(std::size_t count) {
    return count >= word_size ? ~Word{0} : (Word{1} << count) - 1;
}

template <class Blocks> Word byte_mask(const unsigned char* at, unsigned char byte) {
    const auto wanted = Blocks::splat(byte);
    Word bits = 0;
    for (std::size_t i = 0; i < word_size; i += Blocks::size)
        bits |= Word{Blocks::signs(Blocks::equal(Blocks::load(at + i), wanted))} << i;
    return bits;
}

struct LineMasks {
    Word line_feeds = 0;
    Word special = 0; // bytes below 0x20 or above 0x7F, line feeds among them
};

// The bytes of a block other than printable ASCII, by their signs: less 0x20, saturated and
// signed, only printable ASCII stays positive.
template <class Blocks> typename Blocks::Vector unprintable(typename Blocks::Vector block) {
    return Blocks::minus_saturated(block, Blocks::splat(0x20));
}

// With `terminal_columns` every byte but printable ASCII is special; otherwise only the
// line feeds are.
template <class Blocks> LineMasks line_masks(const unsigned char* at, bool terminal_columns) {
    const auto line_feed = Blocks::splat('\n');
    LineMasks masks;
    for (std::size_t i = 0; i < word_size; i += Blocks::size) {
        const auto block = Blocks::load(at + i);
        masks.line_feeds |= Word{Blocks::signs(Blocks::equal(block, line_feed))} << i;
        if (terminal_columns) masks.special |= Word{Blocks::signs(unprintable<Blocks>(block))} << i;
    }
    if (!terminal_columns) masks.special = masks.line_feeds;
    return masks;
}

// The line feeds of a word whose other bytes are all columns: printable ASCII with
// `terminal_columns`, any byte without. False, and no feeds, for any other word.
template <class Blocks, bool terminal_columns>
bool common_word(const unsigned char* at, Word& feeds) {
    const auto line_feed = Blocks::splat('\n');
    auto others = Blocks::splat(0); // special bytes but line feeds, by their signs
    Word bits = 0;
    for (std::size_t i = 0; i < word_size; i += Blocks::size) {
        const auto block = Blocks::load(at + i);
        const auto line_feeds = Blocks::equal(block, line_feed);
        bits |= Word{Blocks::signs(line_feeds)} << i;
        if (terminal_columns)
            others =
                Blocks::either(others, Blocks::but_not(unprintable<Blocks>(block), line_feeds));
    }
    if (terminal_columns && Blocks::any_signs(others)) return false;
    feeds = bits;
    return true;
}

struct UnitMasks {
    Word line_feeds = 0;
    Word controls = 0; // the other bytes below 0x20, measured with care: tab, escape, CR
    Word high = 0;     // bytes above 0x7F
    Word continuations = 0;
    Word leads = 0; // of characters of one width: narrow or wide
    Word wide = 0;  // of those, the wide ones
};

// Classifies words of UTF-8 text into units. The vectors of the leads it compares with are
// read from `leads`, where they were made once.
template <class Blocks> class UnitClassifier {
    using Vector = typename Blocks::Vector;
    static_assert(Blocks::size <= sizeof(ByteSplat::bytes), "a splat fills the widest block");

    static Vector load(const ByteSplat& splat) { return Blocks::load(splat.bytes); }
    static Vector holds(const SplatRange& range, Vector block) {
        return Blocks::greater(load(range.limit), Blocks::minus(block, load(range.base)));
    }

  public:
    explicit UnitClassifier(const PlainLeads& leads) : leads_(leads) {}

    UnitMasks operator()(const unsigned char* at) const {
        UnitMasks masks;
        for (std::size_t i = 0; i < word_size; i += Blocks::size)
            add_block(masks, at + i, i);
        return masks;
    }

    // Whether a word holds bytes from 0xE0 on, the leads of three and four bytes: told for
    // the whole word at once, as most words of plain text hold none or many.
    bool holds_long_leads(const unsigned char* at) const {
        Vector highest = Blocks::load(at);
        for (std::size_t i = Blocks::size; i < word_size; i += Blocks::size)
            highest = Blocks::larger(highest, Blocks::load(at + i));
        return Blocks::any(Blocks::equal(Blocks::smaller(highest, first_long_), first_long_));
    }

    // The common word of plain text, whose every byte is printable ASCII, a line feed, a
    // continuation byte or a lead of characters of one width, is told with fewer tests: its
    // line feeds, continuations, leads and wide leads; no byte is high or a control but those.
    // False for any other word, whose masks are left unfinished. Told apart for words with
    // leads of three or four bytes (`long_leads`, see holds_long_leads) and those without, so
    // that neither asks block by block, and the wide leads of the second stay none.
    template <bool long_leads> bool plain(const unsigned char* at, UnitMasks& masks) const {
        Vector all_plain = Blocks::splat(0xFF);
        for (std::size_t i = 0; i < word_size; i += Blocks::size)
            all_plain = Blocks::both(all_plain, add_plain_block<long_leads>(masks, at + i, i));
        return !Blocks::any(Blocks::but_not(Blocks::splat(0xFF), all_plain));
    }

  private:
    void add_block(UnitMasks& masks, const unsigned char* at, std::size_t i) const {
        const Vector block = Blocks::load(at);
        const Vector line_feeds = Blocks::equal(block, line_feed_);
        masks.line_feeds |= Word{Blocks::signs(line_feeds)} << i;
        const Vector controls = Blocks::equal(Blocks::smaller(block, last_control_), block);
        masks.controls |= Word{Blocks::signs(Blocks::but_not(controls, line_feeds))} << i;
        const Word high = Blocks::signs(block);
        if (high == 0) return; // ASCII alone
        masks.high |= high << i;
        masks.continuations |= Word{Blocks::signs(Blocks::greater(below_lead_, block))} << i;
        Vector leads = narrow_leads(block);
        // Three- and four-byte leads only where there are any.
        if ((Blocks::signs(Blocks::greater(block, below_long_)) & high) != 0)
            leads = Blocks::either(leads, add_wide_leads(masks, block, at, i));
        masks.leads |= Word{Blocks::signs(leads)} << i;
    }

    // A block's bytes that are plain, its masks added.
    template <bool long_leads>
    Vector add_plain_block(UnitMasks& masks, const unsigned char* at, std::size_t i) const {
        const Vector block = Blocks::load(at);
        const Vector line_feeds = Blocks::equal(block, line_feed_);
        masks.line_feeds |= Word{Blocks::signs(line_feeds)} << i;
        const Vector continuations = Blocks::greater(below_lead_, block);
        masks.continuations |= Word{Blocks::signs(continuations)} << i;
        Vector leads = narrow_leads(block);
        if constexpr (long_leads)
            leads = Blocks::either(leads, add_wide_leads(masks, block, at, i));
        masks.leads |= Word{Blocks::signs(leads)} << i;
        // Signed, bytes above 0x7F are below the last control.
        const Vector printable = Blocks::greater(block, last_control_);
        return Blocks::either(Blocks::either(printable, line_feeds),
                              Blocks::either(continuations, leads));
    }

    // The leads of a block's two-byte characters of one column.
    Vector narrow_leads(Vector block) const {
        return Blocks::either(holds(leads_.narrow[0], block), holds(leads_.narrow[1], block));
    }

    // The leads of a block's wide characters, added to `masks`.
    Vector add_wide_leads(UnitMasks& masks, Vector block, const unsigned char* at,
                          std::size_t i) const {
        const Vector wide_from = Blocks::both(Blocks::equal(block, load(leads_.wide_from_lead)),
                                              holds(leads_.wide_seconds, Blocks::load(at + 1)));
        const Vector wide = Blocks::either(
            Blocks::either(holds(leads_.wide[0], block), holds(leads_.wide[1], block)), wide_from);
        masks.wide |= Word{Blocks::signs(wide)} << i;
        return wide;
    }

    Vector line_feed_ = Blocks::splat('\n');
    Vector last_control_ = Blocks::splat(0x1F);
    Vector below_lead_ = Blocks::splat(0xC0); // signed: only 0x80 to 0xBF are below it
    Vector below_long_ = Blocks::splat(0xDF); // signed: 0xE0 and above, and ASCII, are not
    Vector first_long_ = Blocks::splat(0xE0);
    const PlainLeads& leads_;
};

} // namespace
} // namespace lumvark
