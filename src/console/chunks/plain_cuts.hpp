// Chunks found a word of 64 bytes at a time (see block_masks.hpp): runs of short lines, rows
// of printable ASCII, rows of plain UTF-8. Local to the files that instantiate it, one for
// each width of vector.
#pragma once

#include <cstring>

#include "console/chunks/block_masks.hpp"

namespace lumvark {
namespace {

int count_bits(Word bits) {
    return __builtin_popcountll(bits);
}

std::size_t first_bit(Word bits) {
    return static_cast<unsigned>(__builtin_ctzll(bits));
}

std::size_t last_bit(Word bits) {
    return word_size - 1 - static_cast<std::size_t>(__builtin_clzll(bits));
}

// Chunks taken by their line feeds: how many, their bytes, and whether the end of the bytes
// that could be taken stopped the taking.
struct Lines {
    std::size_t chunks = 0;
    std::size_t bytes = 0;
    bool at_end = false;
};

constexpr auto row_columns = static_cast<std::size_t>(chunk_columns);

// The chunks a line of `length` bytes, each a column, and its line feed make.
std::size_t rows_of(std::size_t length, bool terminal_columns) {
    if (!terminal_columns) return length / row_columns + 1;
    return length <= row_columns ? 1 : (length + row_columns - 1) / row_columns;
}

// The place of the `count`-th bit of `bits` (counted from 1).
std::size_t nth_bit(Word bits, std::size_t count) {
    for (; count > 1; --count)
        bits &= bits - 1;
    return first_bit(bits);
}

// The lines of `taken` that end before `before`, such as a tab, which the careful cut is to
// measure: a line longer than a row is there only when each of its bytes is a column.
template <class Blocks>
Lines lines_before(const unsigned char* bytes, std::size_t before, bool terminal_columns) {
    Lines kept;
    for (std::size_t at = 0; at < before; at += word_size) {
        for (Word feeds = byte_mask<Blocks>(bytes + at, '\n') & low_bits(before - at); feeds != 0;
             feeds &= feeds - 1) {
            const std::size_t feed = at + first_bit(feeds);
            kept.chunks += rows_of(feed - kept.bytes, terminal_columns);
            kept.bytes = feed + 1;
        }
    }
    return kept;
}

// Takes the lines that end in the word at `at`, whose line feeds are `feeds` (not 0), into
// `taken`, up to `most` chunks: the first, from where `taken` ends, makes `first_chunks`;
// every later one is shorter than a row, and so one chunk. True once `most` are taken.
bool take_lines(Lines& taken, std::size_t at, Word feeds, std::size_t first_chunks,
                std::size_t most) {
    const std::size_t first = at + first_bit(feeds);
    feeds &= feeds - 1;
    const std::size_t lines = first_chunks + static_cast<std::size_t>(count_bits(feeds));
    if (taken.chunks + lines >= most) {
        // The last chunks wanted: rows of the first line, or whole lines of the word.
        const std::size_t wanted = most - taken.chunks;
        taken.bytes = wanted < first_chunks    ? taken.bytes + wanted * row_columns
                      : wanted == first_chunks ? first + 1
                                               : at + nth_bit(feeds, wanted - first_chunks) + 1;
        taken.chunks = most;
        return true;
    }
    taken.chunks += lines;
    taken.bytes = feeds == 0 ? first + 1 : at + last_bit(feeds) + 1;
    return false;
}

// Where a run of common words ends, from `at`: whole words of printable text and line feeds,
// counted by their line feeds alone. `taken` grows with the run, up to `most`; the line looked
// at starts where it ends, and `plain` tells whether its bytes before `at` are each a column.
// See simple_lines for `terminal_columns`.
template <class Blocks, bool terminal_columns>
std::size_t common_words(const unsigned char* bytes, std::size_t at, std::size_t end,
                         std::size_t most, Lines& taken, bool& plain) {
    constexpr std::size_t longest = terminal_columns ? row_columns + 1 : row_columns;
    Lines run = taken; // in registers, for the loop
    bool start_plain = plain;
    for (; at + word_size <= end; at += word_size) {
        Word feeds = 0;
        if (!common_word<Blocks, terminal_columns>(bytes + at, feeds)) break;
        if (feeds == 0) {
            if (!start_plain && at + word_size - run.bytes >= longest) break;
            continue;
        }
        const std::size_t first_length = at + first_bit(feeds) - run.bytes;
        const auto lines = static_cast<std::size_t>(count_bits(feeds));
        // Most often the line looked at is shorter than a row, and more chunks are wanted
        // than end in the word: one at each line feed.
        if (first_length < longest && run.chunks + lines < most) {
            run.chunks += lines;
            run.bytes = at + last_bit(feeds) + 1;
            start_plain = true;
            continue;
        }
        std::size_t first_chunks = 1;
        if (first_length >= longest) {
            if (!start_plain) break;
            first_chunks = rows_of(first_length, terminal_columns);
        }
        start_plain = true;
        if (take_lines(run, at, feeds, first_chunks, most)) break;
    }
    taken = run;
    plain = start_plain;
    return at;
}

// Whole lines, as many chunks as they make, found by their line feeds: lines of fewer bytes
// than a row has columns (line feed left out), one chunk each, and lines of any length whose
// bytes are each a column, a row of 80 a chunk. With `terminal_columns` (UTF-8 measured as a
// terminal shows it) a short line must hold no tab, which takes its columns, only printable
// ASCII is a column a byte, and a full row takes its line feed; otherwise every byte is a
// column. Up to `most` chunks, within `end` bytes; `at_end`: stopped by the end of the bytes
// it may take, not by a line. `end` is at most what lies before the read slack.
template <class Blocks, bool terminal_columns>
Lines simple_lines(const unsigned char* bytes, std::size_t end, std::size_t most) {
    constexpr std::size_t longest = terminal_columns ? row_columns + 1 : row_columns;
    Lines taken;                      // the line looked at starts where it ends
    bool line_plain = true;           // its bytes so far are each a column
    std::size_t first_tab = SIZE_MAX; // tabs are rare: the lines before the first are taken
    for (std::size_t at = 0;; at += word_size) {
        at = common_words<Blocks, terminal_columns>(bytes, at, end, most, taken, line_plain);
        if (taken.chunks == most) break;
        if (at >= end) {
            taken.at_end = true;
            break;
        }
        // The word the run stopped at, or the last, cut short by the end.
        const LineMasks masks = line_masks<Blocks>(bytes + at, terminal_columns);
        Word feeds = masks.line_feeds;
        Word odd = masks.special & ~feeds; // bytes that are not a column each
        std::size_t seen = at + word_size;
        if (seen > end) {
            seen = end;
            feeds &= low_bits(end - at);
            odd &= low_bits(end - at);
        }
        if (odd != 0 && terminal_columns && first_tab == SIZE_MAX) {
            const Word tabs = byte_mask<Blocks>(bytes + at, '\t') & low_bits(seen - at);
            if (tabs != 0) first_tab = at + first_bit(tabs);
        }
        if (feeds == 0) {
            line_plain = line_plain && odd == 0;
            if (!line_plain && seen - taken.bytes >= longest) break; // long, not a column a byte
            continue;
        }
        // The line looked at ends at the first line feed, for the careful cut where it is
        // long and not a column a byte.
        const std::size_t first = at + first_bit(feeds);
        std::size_t chunks = 1;
        if (first - taken.bytes >= longest) {
            if (!line_plain || (odd & low_bits(first - at)) != 0) break;
            chunks = rows_of(first - taken.bytes, terminal_columns);
        }
        if (take_lines(taken, at, feeds, chunks, most)) break;
        line_plain = (odd & ~low_bits(taken.bytes - at)) == 0;
    }
    // A short line with a tab is measured with care: it and the lines after it are left.
    if (first_tab < taken.bytes) return lines_before<Blocks>(bytes, first_tab, terminal_columns);
    return taken;
}

// The first unit start at or after `from` whose columns, counted from `from`, go past `left`:
// `starts` marks where units start, `wide` those of two columns; the columns before `stop`
// go past `left`.
std::size_t unit_past(Word starts, Word wide, int left, std::size_t from, std::size_t stop) {
    const Word span = low_bits(stop) & ~low_bits(from);
    starts &= span;
    wide &= span;
    const auto wanted = static_cast<std::size_t>(left);    // the column past, counted from 0
    if (wide == 0 && starts == span) return from + wanted; // a byte a column
    // A mark for each column: at a unit's start, and a wide unit's second on the byte after.
    const Word marks = starts | (wide << 1);
    if (static_cast<std::size_t>(count_bits(marks)) <= wanted)
        return word_size - 1; // the second mark, of a wide unit in the last byte, is past the word
    // The marks in each byte, then in each byte and those before it: a count in every byte.
    constexpr Word ones = 0x0101010101010101;
    Word counts = marks - ((marks >> 1) & 0x5555555555555555);
    counts = (counts & 0x3333333333333333) + ((counts >> 2) & 0x3333333333333333);
    counts = (counts + (counts >> 4)) & 0x0F0F0F0F0F0F0F0F;
    const Word through = counts * ones;
    // The first byte through which more than `wanted` marks lie, and the mark in it.
    const Word past = ((through | 0x80 * ones) - (wanted + 1) * ones) & 0x80 * ones;
    const std::size_t byte = first_bit(past) / 8 * 8;
    Word bits = marks >> byte & 0xFF;
    for (std::size_t n = wanted - ((through << 8) >> byte & 0xFF); n > 0; --n)
        bits &= bits - 1;
    const std::size_t mark = byte + first_bit(bits);
    return (starts >> mark & 1) != 0 ? mark : mark - 1;
}

// A word of plain text: where its units start, which of them are wide, a mark for each
// column (see column_marks), its line feeds, and where plain text stops in it.
struct PlainWord {
    Word starts;
    Word wide;
    Word marks;
    Word feeds;
    std::size_t stop;
};

// A mark at each unit's start, and a wide unit's second on the byte after its lead. A wide
// unit whose lead is the word's last byte has its second column counted apart (see
// columns_between).
Word column_marks(Word starts, Word wide) {
    return starts | (wide << 1);
}

// The continuation bytes that the leads of a word claim in it, and those they claim in the next.
Word claims_within(const UnitMasks& masks) {
    return (masks.leads << 1) | (masks.wide << 2);
}

Word claims_past(const UnitMasks& masks) {
    return (masks.leads >> (word_size - 1)) | (masks.wide >> (word_size - 2));
}

// A whole word of plain text, each continuation byte claimed by the lead before it, told in
// `word`. Without `long_leads` it holds no wide unit, and nothing that counts them is built.
// `carried`: see plain_word.
template <bool long_leads, class Blocks>
bool whole_plain_word(const unsigned char* at, const UnitClassifier<Blocks>& classify,
                      Word& carried, PlainWord& word) {
    UnitMasks masks;
    if (!classify.template plain<long_leads>(at, masks)) return false;
    if ((claims_within(masks) | carried) != masks.continuations) return false;
    carried = claims_past(masks);
    word = {~masks.continuations, masks.wide, column_marks(~masks.continuations, masks.wide),
            masks.line_feeds, word_size};
    return true;
}

// `carried`: the continuation bytes that characters of the word before claim in this one; on
// return, those that this word's characters claim in the next.
template <class Blocks>
PlainWord plain_word(const unsigned char* at, std::size_t left,
                     const UnitClassifier<Blocks>& classify, Word& carried) {
    // Most words are whole and plain.
    if (left >= word_size) {
        PlainWord word;
        if (classify.holds_long_leads(at) ? whole_plain_word<true>(at, classify, carried, word)
                                          : whole_plain_word<false>(at, classify, carried, word))
            return word;
    }
    const UnitMasks masks = classify(at);
    const Word there = low_bits(left);
    Word stops = masks.controls | ~there;
    if ((masks.high | carried) == 0) { // ASCII alone
        const std::size_t stop = stops == 0 ? word_size : first_bit(stops);
        return {~Word{0}, 0, ~Word{0}, masks.line_feeds & low_bits(stop), stop};
    }
    // Where plain text ends but for a line feed: a control character, a lead of another kind,
    // a character cut short or a continuation byte of none, the end of the bytes.
    const Word unclaimed = (masks.continuations & there) ^ (claims_within(masks) | carried);
    const Word broken = unclaimed | (masks.leads & (unclaimed >> 1)) |
                        (masks.wide & (unclaimed >> 2)); // and the lead of a broken one
    stops |= (masks.high & ~masks.continuations & ~masks.leads) | broken;
    carried = claims_past(masks);
    const std::size_t stop = stops == 0 ? word_size : first_bit(stops);
    const Word starts = ~masks.high | masks.leads;
    return {starts, masks.wide, column_marks(starts, masks.wide), masks.line_feeds & low_bits(stop),
            stop};
}

// Whether the unit at `at` in `word` has bytes in the next word, not yet known to be whole:
// `carried` are those its characters claim there.
bool runs_past_word(const PlainWord& word, std::size_t at, Word carried) {
    if (at == word_size - 1) return (carried & 1) != 0;
    return at == word_size - 2 && (word.wide >> at & 1) != 0;
}

// The columns of the units of `word` from `from` to `to`: no span of plain units ends inside
// one, except at the word's end.
int columns_between(const PlainWord& word, std::size_t from, std::size_t to) {
    const Word span = low_bits(to) & ~low_bits(from);
    int columns = count_bits(word.marks & span);
    if (to == word_size) columns += static_cast<int>((word.wide & span) >> (word_size - 1));
    return columns;
}

// The rows of a whole word of plain text, each ending within `end` bytes: `wanted` counts down
// the chunks still wanted, and `bytes` moves to where the last one taken ends; `columns`
// becomes those of the row it leaves open. A count, not a total, keeps the loop's state in
// registers. A word has fewer columns than a row, so at most one row ends in it but at a line
// feed, before the unit that goes past the row; every line that lies wholly in it is one
// chunk. False where the chunks stop in it. `carried`: see runs_past_word.
bool whole_word_rows(const PlainWord& word, std::size_t at, std::size_t end, Word carried,
                     int& columns, std::size_t& wanted, std::size_t& bytes) {
    const Word feeds = word.feeds;
    const std::size_t first = feeds != 0 ? first_bit(feeds) : word_size;
    int first_columns = columns + columns_between(word, 0, first);
    if (first_columns > chunk_columns) {
        const std::size_t cut =
            unit_past(word.starts, word.wide, chunk_columns - columns, 0, first);
        if (at + cut > end || runs_past_word(word, cut, carried)) return false;
        bytes = at + cut;
        if (--wanted == 0) return false;
        first_columns = columns_between(word, cut, first);
    }
    if (feeds == 0) {
        columns = first_columns;
        return true;
    }
    const auto lines = static_cast<std::size_t>(count_bits(feeds));
    const std::size_t last = last_bit(feeds);
    if (lines < wanted && at + last + 1 <= end) {
        wanted -= lines;
        bytes = at + last + 1;
        columns = columns_between(word, last + 1, word_size);
        return true;
    }
    // The chunks stop in this word: at the last line feed wanted within `end`.
    const Word within = at < end ? feeds & low_bits(end - at) : 0;
    const auto there = static_cast<std::size_t>(count_bits(within));
    const std::size_t count = wanted < there ? wanted : there;
    if (count != 0) {
        wanted -= count;
        bytes = at + nth_bit(feeds, count) + 1;
    }
    return false;
}

// The whole words of plain text from `at` on: see whole_word_rows. Yields where they stop, at
// a word that is not whole and plain, which is left classified in `word`, or at `available`;
// `stopped` once the chunks stop.
template <class Blocks>
std::size_t whole_plain_words(const unsigned char* text, std::size_t at, std::size_t available,
                              std::size_t end, std::size_t most,
                              const UnitClassifier<Blocks>& classify, Word& carried, int& columns,
                              FastChunks& taken, PlainWord& word, bool& stopped) {
    Word claimed = carried; // in registers, for the loop
    int open = columns;
    std::size_t wanted = most - taken.chunks;
    std::size_t bytes = taken.bytes;
    for (; at < available; at += word_size) {
        word = plain_word<Blocks>(text + at, available - at, classify, claimed);
        if (word.stop != word_size) break;
        if (!whole_word_rows(word, at, end, claimed, open, wanted, bytes)) {
            stopped = true;
            break;
        }
    }
    carried = claimed;
    columns = open;
    taken.chunks = most - wanted;
    taken.bytes = bytes;
    return at;
}

// Whether plain text stops in `word`, at `bytes`, only because its `left` bytes end inside the
// character that starts at the stop: a plain lead, then fewer continuation bytes than it claims.
bool ends_in_character(const unsigned char* bytes, std::size_t left, const PlainWord& word) {
    const std::size_t stop = word.stop;
    const unsigned char lead = bytes[stop];
    if (lead < 0xC0 || (word.starts >> stop & 1) == 0) return false;
    if (left - stop >= (lead < 0xE0 ? 2u : 3u)) return false;
    for (std::size_t at = stop + 1; at < left; ++at) {
        if ((bytes[at] & 0xC0) != 0x80) return false;
    }
    return true;
}

// The rows at `text` while its units are plain: printable ASCII, and characters whose lead
// says their width (see PlainLeads), line after line. Up to `most` rows, each ending within
// `end` bytes, a line's last with its line feed; they stop before a unit that is not plain,
// which is for the careful cut. A word at a time; a line that lies wholly in one word is
// shorter than a row and so one chunk, told by its line feed alone.
template <class Blocks>
FastChunks plain_rows(const unsigned char* text, std::size_t available, std::size_t end,
                      std::size_t most, const PlainLeads& leads) {
    // Made here, not by the caller: its vectors would widen the frame of the line loop,
    // set up for every run of simple lines, which never need them.
    const UnitClassifier<Blocks> classify(leads);
    FastChunks taken;
    int columns = 0;  // of the row looked at, which starts at taken.bytes
    Word carried = 0; // continuation bytes claimed by characters of the word before
    for (std::size_t at = 0;; at += word_size) {
        PlainWord word;
        bool stopped = false;
        at = whole_plain_words(text, at, available, end, most, classify, carried, columns, taken,
                               word, stopped);
        if (stopped) return taken;
        if (at >= available) break;
        Word feeds = word.feeds;
        // The chunks taken so far end at or before this word's start, so the row looked at goes
        // on from its first byte.
        std::size_t from = 0;
        for (;;) {
            // A span of plain units, up to a line feed or the stop.
            const std::size_t span_end = feeds != 0 ? first_bit(feeds) : word.stop;
            for (;;) {
                const int span_columns = columns_between(word, from, span_end);
                if (columns + span_columns <= chunk_columns) {
                    columns += span_columns;
                    break;
                }
                // A row ends before the unit that goes past it, once that unit is known.
                from = unit_past(word.starts, word.wide, chunk_columns - columns, from, span_end);
                if (at + from > end || runs_past_word(word, from, carried)) return taken;
                taken.bytes = at + from;
                columns = 0;
                if (++taken.chunks == most) return taken;
            }
            if (feeds == 0) break;
            // A line feed ends the line's last row, even a full one.
            if (at + span_end + 1 > end) return taken;
            taken.bytes = at + span_end + 1;
            columns = 0;
            if (++taken.chunks == most) return taken;
            from = span_end + 1;
            feeds &= feeds - 1;
            // The lines that end later in the word lie wholly in it: a chunk each.
            const auto lines = static_cast<std::size_t>(count_bits(feeds));
            if (lines != 0 && taken.chunks + lines < most && at + last_bit(feeds) + 1 <= end) {
                taken.chunks += lines;
                from = last_bit(feeds) + 1;
                taken.bytes = at + from;
                feeds = 0;
            }
        }
        if (word.stop == word_size) continue;
        taken.out_of_bytes =
            at + word.stop == available || ends_in_character(text + at, available - at, word);
        taken.needs_care = !taken.out_of_bytes;
        return taken;
    }
    taken.out_of_bytes = true;
    return taken;
}

template <class Blocks>
FastChunks plain_row(const unsigned char* text, std::size_t available, const PlainLeads& leads) {
    return plain_rows<Blocks>(text, available, available, 1, leads);
}

// Whether the first eight bytes hold one above 0x7F.
bool starts_beyond_ascii(const unsigned char* bytes) {
    Word first;
    std::memcpy(&first, bytes, sizeof first);
    return (first & 0x8080808080808080) != 0;
}

// Chunks many at a time: whole lines where they are simple, and the rows of other long lines
// where they are plain. See VectorCuts::fast_chunks.
template <class Blocks, bool terminal_columns>
FastChunks chunks_by_lines(const unsigned char* bytes, std::size_t available, std::size_t most,
                           std::size_t budget, const PlainLeads* leads) {
    const std::size_t end = available < budget ? available : budget;
    FastChunks taken;
    // Lines that start beyond ASCII are seldom simple, and would be looked at twice: their
    // rows are tried first.
    bool rows_first = terminal_columns && starts_beyond_ascii(bytes);
    while (taken.chunks < most) {
        if (!rows_first) {
            const Lines lines = simple_lines<Blocks, terminal_columns>(
                bytes + taken.bytes, end - taken.bytes, most - taken.chunks);
            taken.chunks += lines.chunks;
            taken.bytes += lines.bytes;
            if (lines.at_end || taken.chunks == most || !terminal_columns) break;
        }
        // A line that is not simple: its rows, and those of the lines after it, while plain.
        const FastChunks rows = plain_rows<Blocks>(bytes + taken.bytes, available - taken.bytes,
                                                   end - taken.bytes, most - taken.chunks, *leads);
        if (rows.chunks == 0) {
            if (rows_first) { // the lines, after all
                rows_first = false;
                continue;
            }
            taken.needs_care = rows.needs_care;
            break;
        }
        rows_first = false;
        taken.chunks += rows.chunks;
        taken.bytes += rows.bytes;
    }
    return taken;
}

template <class Blocks>
FastChunks fast_chunks(const char* text, std::size_t available, std::size_t most,
                       std::size_t budget, const PlainLeads* leads) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    if (leads != nullptr)
        return chunks_by_lines<Blocks, true>(bytes, available, most, budget, leads);
    return chunks_by_lines<Blocks, false>(bytes, available, most, budget, nullptr);
}

} // namespace
} // namespace lumvark
