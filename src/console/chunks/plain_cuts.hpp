// Chunks found a word of 64 bytes at a time (see block_masks.hpp): runs of short lines, rows
// of printable ASCII, rows of plain UTF-8. Local to the files that instantiate it, one for
// each width of vector.
#pragma once

#include <algorithm>
#include <cstring>

#include "console/chunks/block_masks.hpp"

namespace lumvark {
namespace {

int count_bits(Word bits) {
    return __builtin_popcountll(bits);
}

std::size_t first_bit(Word bits) {
    return static_cast<std::size_t>(__builtin_ctzll(bits));
}

std::size_t last_bit(Word bits) {
    return word_size - 1 - static_cast<std::size_t>(__builtin_clzll(bits));
}

// Whole lines that are one chunk each because they are short: fewer bytes than `longest`,
// line feed left out, and, where tabs take their columns (`tabs_matter`), no tab. Up to
// `most` of them, within `end` bytes. Yields their chunks and bytes; `at_end`: stopped by
// the end of the bytes it may take, not by a line.
struct ShortLines {
    std::size_t chunks = 0;
    std::size_t bytes = 0;
    bool at_end = false;
};

// The lines among `feeds` of the word at `at`, up to the `count`-th: where the last ends.
std::size_t end_of_lines(Word feeds, std::size_t count, std::size_t at) {
    for (; count > 1; --count)
        feeds &= feeds - 1;
    return at + first_bit(feeds) + 1;
}

// The lines that end before `before`, by their line feeds: how many, and where the last ends.
template <class Blocks> ShortLines lines_before(const unsigned char* bytes, std::size_t before) {
    ShortLines lines;
    for (std::size_t at = 0; at < before; at += word_size) {
        const Word feeds = byte_mask<Blocks>(bytes + at, '\n') & low_bits(before - at);
        if (feeds == 0) continue;
        lines.chunks += static_cast<std::size_t>(count_bits(feeds));
        lines.bytes = at + last_bit(feeds) + 1;
    }
    return lines;
}

template <class Blocks>
ShortLines short_lines(const unsigned char* bytes, std::size_t end, std::size_t most,
                       std::size_t longest, bool tabs_matter) {
    ShortLines taken;
    std::size_t line = 0;             // where the line looked at starts, never past the word
    std::size_t first_tab = SIZE_MAX; // tabs are rare: the lines before the first are taken
    for (std::size_t at = 0;; at += word_size) {
        if (at >= end) {
            taken.at_end = true;
            break;
        }
        Word feeds = byte_mask<Blocks>(bytes + at, '\n');
        if (tabs_matter) {
            const Word tabs = byte_mask<Blocks>(bytes + at, '\t');
            if (tabs != 0 && first_tab == SIZE_MAX) first_tab = at + first_bit(tabs);
        }
        std::size_t seen = at + word_size;
        if (seen > end) {
            seen = end;
            feeds &= low_bits(end - at);
        }
        // The line looked at ends at the first line feed; every later line of the word is
        // shorter than a row.
        if ((feeds == 0 ? seen : at + first_bit(feeds)) - line >= longest) break;
        if (feeds == 0) continue;
        const auto lines = static_cast<std::size_t>(count_bits(feeds));
        if (taken.chunks + lines >= most) {
            taken.bytes = end_of_lines(feeds, most - taken.chunks, at);
            taken.chunks = most;
            break;
        }
        taken.chunks += lines;
        taken.bytes = line = at + last_bit(feeds) + 1;
    }
    // A line with a tab is measured with care: it and the lines after it are left.
    if (first_tab < taken.bytes) return lines_before<Blocks>(bytes, first_tab);
    return taken;
}

// The first unit start at or after `from` whose columns, counted from `from`, go past `left`:
// `starts` marks where units start, `wide` those of two columns, below `stop`.
std::size_t unit_past(Word starts, Word wide, int left, std::size_t from, std::size_t stop) {
    const Word span = low_bits(stop) & ~low_bits(from);
    starts &= span;
    wide &= span;
    if (wide == 0 && starts == span)
        return from + static_cast<std::size_t>(left); // a byte a column
    std::size_t low = from, high = stop;
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        const Word through = low_bits(middle + 1);
        if (count_bits(starts & through) + count_bits(wide & through) > left)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

// The rows at `text` while its units are plain: printable ASCII, and characters whose lead
// says their width (see PlainLeads). Up to `most` rows, each ending within `end` bytes, and
// the last at the line's line feed, if it comes; they stop before a unit that is not plain,
// which is for the careful cut. Looked at through windows of a word that move on by `step`
// bytes, so that every character counted has all its bytes in the window.
template <class Blocks>
FastChunks plain_rows(const unsigned char* text, std::size_t available, std::size_t end,
                      std::size_t most, const UnitClassifier<Blocks>& classify) {
    constexpr std::size_t step = word_size - 2;
    FastChunks taken;
    int columns = 0;         // of the row looked at, which starts at taken.bytes
    Word claimed_before = 0; // continuation bytes of characters counted in the window before
    for (std::size_t at = 0; at < available; at += step) {
        const UnitMasks masks = classify(text + at);
        const Word there = low_bits(available - at);
        std::size_t stop = step;
        Word starts = ~Word{0};
        if ((masks.high | claimed_before) == 0) { // ASCII: a byte a column
            const Word stops = masks.line_feeds | masks.controls | ~there;
            if (stops != 0) stop = std::min(first_bit(stops), step);
        } else {
            const Word leads_here = masks.leads & low_bits(step);
            const Word wide_here = masks.wide & low_bits(step);
            const Word claims = (leads_here << 1) | (wide_here << 2);
            // Where plain text ends: a line feed, a control character, a lead of another
            // kind, a character cut short or a continuation byte of none, the end of the
            // bytes there.
            const Word unclaimed = (masks.continuations & there) ^ (claims | claimed_before);
            const Word broken = unclaimed | (leads_here & (unclaimed >> 1)) |
                                (wide_here & (unclaimed >> 2)); // and the lead of a broken one
            const Word other_leads = masks.high & ~masks.continuations & ~masks.leads;
            const Word stops = masks.line_feeds | masks.controls | other_leads | broken | ~there;
            claimed_before = claims >> step;
            if (stops != 0) stop = std::min(first_bit(stops), step);
            starts = ~masks.high | masks.leads;
        }
        std::size_t from = taken.bytes > at ? taken.bytes - at : 0;
        for (;;) {
            const Word span = low_bits(stop) & ~low_bits(from);
            const int span_columns = count_bits(starts & span) + count_bits(masks.wide & span);
            if (columns + span_columns <= chunk_columns) {
                columns += span_columns;
                break;
            }
            // A row ends before the unit that goes past it.
            from = unit_past(starts, masks.wide, chunk_columns - columns, from, stop);
            if (at + from > end) return taken;
            taken.bytes = at + from;
            columns = 0;
            if (++taken.chunks == most) return taken;
        }
        if (stop == step) continue;
        // A line feed ends the line's last row, even a full one; anything else is for the
        // careful cut.
        if (((masks.line_feeds & there) >> stop & 1) != 0 && at + stop + 1 <= end) {
            taken.bytes = at + stop + 1;
            ++taken.chunks;
        }
        taken.out_of_bytes = at + stop == available;
        return taken;
    }
    taken.out_of_bytes = true;
    return taken;
}

template <class Blocks>
FastChunks plain_row(const unsigned char* text, std::size_t available, const PlainLeads& leads) {
    return plain_rows<Blocks>(text, available, available, 1, UnitClassifier<Blocks>(leads));
}

// Chunks many at a time: short lines, and the rows of longer lines where they are plain. See
// VectorCuts::fast_chunks.
template <class Blocks>
FastChunks fast_chunks(const char* text, std::size_t available, std::size_t most,
                       std::size_t budget, const PlainLeads* leads) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const std::size_t end = available < budget ? available : budget;
    const bool terminal_columns = leads != nullptr;
    const auto row = static_cast<std::size_t>(chunk_columns);
    // A line of at most 80 bytes takes at most 80 columns: no character takes more columns
    // than it has bytes, but a tab. By a terminal's columns a full row takes its line feed.
    const std::size_t longest = terminal_columns ? row + 1 : row;
    const UnitClassifier<Blocks> classify(terminal_columns ? *leads : PlainLeads{});
    FastChunks taken;
    while (taken.chunks < most) {
        const unsigned char* here = bytes + taken.bytes;
        const std::size_t left = most - taken.chunks;
        const ShortLines lines =
            short_lines<Blocks>(here, end - taken.bytes, left, longest, terminal_columns);
        taken.chunks += lines.chunks;
        taken.bytes += lines.bytes;
        if (lines.at_end || taken.chunks == most) break;
        // A longer line, or one with a tab: as many rows of it as can be told.
        here = bytes + taken.bytes;
        FastChunks rows;
        if (terminal_columns)
            rows = plain_rows<Blocks>(here, available - taken.bytes, end - taken.bytes,
                                      most - taken.chunks, classify);
        else if (taken.bytes + row <= end) // no line feed among the next 80 bytes
            rows = {1, row};
        if (rows.chunks == 0) break;
        taken.chunks += rows.chunks;
        taken.bytes += rows.bytes;
    }
    return taken;
}

} // namespace
} // namespace lumvark
