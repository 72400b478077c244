// Chunks found a word of 64 bytes at a time (see block_masks.hpp), many at a time, and copied
// to the output on the way where a place for them is given. Local to the files that
// instantiate it, one for each width of vector.
//
// Every unit a word holds is told at once: whether it is plain (printable ASCII, or a
// character whose lead tells its width, see PlainLeads), and where its columns lie. A row ends
// at a line feed, or before the unit that would take it past 80 columns, wherever the plain
// units run on; and a line of no more bytes than a row has columns is one chunk whatever its
// units, unless it holds a tab. Anything else stops the scan, for the careful cut.
#pragma once

#include <cstring>

#include "console/chunks/block_masks.hpp"

namespace lumvark {
namespace {

constexpr std::size_t row_bytes = chunk_columns; // of a row whose every byte is a column

// Where a scan stands between words.
struct ScanState {
    std::size_t at = 0;        // the word looked at next
    std::size_t row_start = 0; // where the chunks taken end, and the row looked at starts
    std::size_t wanted = 0;    // chunks still wanted
    // The row looked at, from row_start to at:
    int columns = 0;    // its columns, while it is plain
    bool plain = true;  // each unit in it is plain
    bool tab = false;   // it holds a tab
    Word claimed = 0;   // continuation bytes that a character ending the word before claims here
    Word wide_mark = 0; // the second column of a wide character whose lead ends the word before
    ScanStop stop = ScanStop::going;
};

// A row of a line feed and the bytes before it, of no more bytes than this, is one chunk:
// no character takes more columns than it has bytes, but a tab. On a terminal a full row
// takes its line feed along; where each byte is a column, the line feed is a column too.
template <bool terminal_columns> constexpr std::size_t short_row_bytes = terminal_columns ? 80 : 79;

// Whether the row looked at is printable ASCII, each byte a column, with nothing carried over:
// as the common words leave it.
[[gnu::always_inline]] inline bool row_is_common(const ScanState& s) {
    return s.plain && !s.tab && s.claimed == 0 && s.wide_mark == 0 &&
           static_cast<std::size_t>(s.columns) == s.at - s.row_start;
}

// Where the copy of the byte at `at` goes: nowhere, and no place reckoned from a null
// pointer, in a scan that does not copy.
template <bool copying> [[gnu::always_inline]] inline char* copy_place(char* out, std::size_t at) {
    return copying ? out + at : nullptr;
}

// Takes the chunk that ends at `end`. False once the scan stops: at the budget, or with as many
// chunks as wanted.
[[gnu::always_inline]] inline bool take_chunk(ScanState& s, std::size_t end, std::size_t budget) {
    if (end > budget) {
        s.stop = ScanStop::out_of_room;
        return false;
    }
    s.row_start = end;
    if (--s.wanted != 0) return true;
    s.stop = ScanStop::done;
    return false;
}

// Of the lines that the line feeds `feeds` of the word at `at` end, those that end within the
// budget, as far as wanted: how many, and where the last of them ends.
struct LinesWithin {
    std::size_t taken;
    std::size_t end;
};

[[gnu::always_inline]] inline LinesWithin lines_within(Word feeds, std::size_t at,
                                                       std::size_t budget, std::size_t wanted) {
    const Word fitting = budget > at ? feeds & low_bits(budget - at) : 0;
    const auto fit = static_cast<std::size_t>(count_bits(fitting));
    const std::size_t taken = fit < wanted ? fit : wanted;
    return {taken, taken != 0 ? at + select_bit(feeds, taken - 1) + 1 : 0};
}

// Takes the chunks that end after each line feed of `feeds` in the word, as far as wanted and
// the budget allow. False once the scan stops.
[[gnu::always_inline]] inline bool take_lines(ScanState& s, Word feeds, std::size_t budget) {
    const auto count = static_cast<std::size_t>(count_bits(feeds));
    const std::size_t end = s.at + last_bit(feeds) + 1;
    if (count < s.wanted && end <= budget) {
        s.wanted -= count;
        s.row_start = end;
        return true;
    }
    const LinesWithin within = lines_within(feeds, s.at, budget, s.wanted);
    if (within.taken != 0) {
        s.row_start = within.end;
        s.wanted -= within.taken;
    }
    s.stop = s.wanted == 0 ? ScanStop::done : ScanStop::out_of_room;
    return false;
}

// The chunks that end in a common word at `at` that lies wholly within the budget, whose line
// feeds are `feeds`: whole lines by their line feeds, and the rows of longer ones, one at most
// in a word. A line feed before `feed_bound` ends the row looked at as one chunk; `wanted`
// counts down the chunks still wanted. In lines of many lengths no processor foresees which
// words hold a line feed: the bound moves without a branch on it.
template <bool terminal_columns>
[[gnu::always_inline]] inline ScanStop
take_whole_common_word(std::size_t at, Word feeds, std::size_t& feed_bound, std::size_t& wanted) {
    constexpr std::size_t after_row = short_row_bytes<terminal_columns> + 1; // row start to bound
    // A row ends once its line feed is further on, or without one, once the byte after it is
    // there (where each byte is a column, once its own are): where the bound lies within the
    // bytes before the first line feed, all of the word's where it has none. One test for
    // both, as rows that long are few.
    if (feed_bound - at <= first_bit_or_end(feeds)) {
        feed_bound += row_bytes;
        if (--wanted == 0) return ScanStop::done;
    }
    const auto lines = static_cast<std::size_t>(count_bits(feeds));
    if (lines >= wanted) { // and so at least one line feed: some chunk is still wanted
        feed_bound = at + nth_bit(feeds, wanted) + 1 + after_row;
        wanted = 0;
        return ScanStop::done;
    }
    wanted -= lines;
    move_past_last_bit<after_row + 1>(feeds, at, feed_bound);
    return ScanStop::going;
}

// The same for a word that reaches past the budget, or past the bytes there, of which `there`
// bytes are there: with a branch, as the scan ends in it.
template <bool terminal_columns>
[[gnu::always_inline]] inline ScanStop
take_common_word_part(std::size_t at, Word feeds, std::size_t there, std::size_t budget,
                      std::size_t& feed_bound, std::size_t& wanted) {
    constexpr std::size_t after_row = short_row_bytes<terminal_columns> + 1;
    if (bits_below(feeds, feed_bound - at) == 0 && at + there >= feed_bound) {
        if (feed_bound - after_row + row_bytes > budget) return ScanStop::out_of_room;
        feed_bound += row_bytes;
        if (--wanted == 0) return ScanStop::done;
    }
    if (feeds == 0) return ScanStop::going;
    const auto lines = static_cast<std::size_t>(count_bits(feeds));
    const LinesWithin within = lines_within(feeds, at, budget, wanted);
    if (within.taken != 0) {
        feed_bound = within.end + after_row;
        wanted -= within.taken;
    }
    if (wanted == 0) return ScanStop::done;
    return within.taken < lines ? ScanStop::out_of_room : ScanStop::going;
}

// Where the common words stand: see ScanState, whose row they leave common.
struct CommonPlace {
    std::size_t at;
    std::size_t row_start;
    std::size_t wanted;
    ScanStop stop;
};

// Words of printable ASCII and line feeds (of any bytes and line feeds, without
// `terminal_columns`), from c.at: those that lie wholly within `end` in a loop of its own,
// with its state in registers, and then those that reach past it, or past the bytes there,
// while the chunks that end in them are still to be told. The row looked at is to be common
// (row_is_common), and stays so.
template <class Blocks, bool terminal_columns, bool copying>
[[gnu::always_inline]] inline CommonPlace
take_common_words(CommonPlace c, const unsigned char* text, char* out, std::size_t end,
                  std::size_t available) {
    constexpr std::size_t after_row = short_row_bytes<terminal_columns> + 1;
    const std::size_t words_end = end < word_size ? 0 : end - word_size + 1;
    const CommonBytes<Blocks> bytes;
    std::size_t at = c.at;
    std::size_t feed_bound = c.row_start + after_row;
    std::size_t wanted = c.wanted;
    ScanStop stop = ScanStop::going;
    for (; at < words_end; at += word_size) {
        Word feeds = 0;
        if (!common_word<Blocks, terminal_columns, copying>(text + at, copy_place<copying>(out, at),
                                                            bytes, feeds))
            break;
        stop = take_whole_common_word<terminal_columns>(at, feeds, feed_bound, wanted);
        if (stop != ScanStop::going) break;
    }
    // Past the budget a chunk ends within a row and a word.
    for (; stop == ScanStop::going && at >= words_end && at < available &&
           at < end + row_bytes + word_size;
         at += word_size) {
        const std::size_t there = available - at < word_size ? available - at : word_size;
        Word feeds = 0;
        if (!common_word_part<Blocks, terminal_columns, copying>(
                text + at, copy_place<copying>(out, at), bytes, low_bits(there), feeds))
            break;
        stop = take_common_word_part<terminal_columns>(at, feeds, there, end, feed_bound, wanted);
        if (stop != ScanStop::going) break;
        if (there < word_size) stop = ScanStop::out_of_bytes;
    }
    return {at, feed_bound - after_row, wanted, stop};
}

template <class Blocks, bool terminal_columns, bool copying>
[[gnu::always_inline]] inline void take_common_words(ScanState& s, const unsigned char* text,
                                                     char* out, std::size_t end,
                                                     std::size_t available) {
    const CommonPlace c = take_common_words<Blocks, terminal_columns, copying>(
        {s.at, s.row_start, s.wanted, ScanStop::going}, text, out, end, available);
    s.at = c.at;
    s.row_start = c.row_start;
    s.wanted = c.wanted;
    s.columns = static_cast<int>(c.at - c.row_start);
    s.stop = c.stop;
}

// A word as a step of the scan sees it: a bit for each byte.
struct WordUnits {
    Word feeds = 0;
    Word tabs = 0;
    Word unplain = 0; // bytes that are not known to be in a plain unit
    // A bit for each column of the plain units: at each one's start, and on the byte after a
    // wide one's lead.
    Word marks = 0;
    Word continuations = 0;        // where a mark is a wide unit's second
    std::size_t there = word_size; // bytes of the word there (fewer in the last one)
    Word claimed_next = 0;         // see ScanState
    Word wide_mark_next = 0;
};

// A word of single-byte text: each byte a column, and no tab to measure.
[[gnu::always_inline]] inline WordUnits single_byte_word(Word feeds, std::size_t there) {
    WordUnits w;
    w.feeds = feeds & low_bits(there);
    w.marks = low_bits(there);
    w.there = there;
    return w;
}

// The continuation bytes a word's units claim: those after its leads, and `claimed`, those a
// character ending the word before claims in it.
[[gnu::always_inline]] inline Word claims_of(const UnitMasks& m, Word claimed) {
    return (m.leads << 1) | (m.wide << 2) | claimed;
}

// The leads of `present` whose last bytes are not there, but still to come; and the word's
// first byte where a character that the word before ends with, claiming `claimed` in it, is
// still to come.
[[gnu::always_inline]] inline Word unfinished_leads(const UnitMasks& m, Word present,
                                                    Word claimed) {
    const Word leads = ((m.leads & (~present >> 1)) | (m.wide & (~present >> 2))) & present;
    return leads | ((claimed & ~present) != 0 ? 1 : 0);
}

// The units of a word of UTF-8 text, of which `there` bytes are there; `s` tells what the word
// before claims in it.
template <class Blocks>
[[gnu::always_inline]] inline WordUnits utf8_word(const unsigned char* at, std::size_t there,
                                                  const ScanState& s,
                                                  const UnitClassifier<Blocks>& classify) {
    const UnitMasks m = classify(at);
    Word present = low_bits(there);
    const Word claims = claims_of(m, s.claimed);
    const Word unclaimed = (m.continuations ^ claims) & present;
    Word broken = unclaimed | (m.leads & (unclaimed >> 1)) | (m.wide & (unclaimed >> 2));
    if ((unclaimed & s.claimed) != 0) broken |= s.claimed; // a character cut in two is broken
    if (there < word_size) {
        // A character whose last bytes are still to come is not there yet.
        const Word unfinished = unfinished_leads(m, present, s.claimed) & ~broken;
        if (unfinished != 0) there = first_bit(unfinished);
        present = low_bits(there);
    }
    WordUnits w;
    w.feeds = m.line_feeds & present;
    w.unplain = (~m.plain | broken) & present;
    w.tabs = w.unplain != 0 ? byte_mask<Blocks>(at, '\t') & present : 0;
    w.marks = (~m.continuations | (m.wide << 1) | s.wide_mark) & present;
    w.continuations = m.continuations;
    w.there = there;
    w.claimed_next = (m.leads >> (word_size - 1)) | (m.wide >> (word_size - 2));
    w.wide_mark_next = m.wide >> (word_size - 1);
    return w;
}

// Where the row looked at ends in a word whose column marks are `marks`, once they take it past
// 80 columns from `columns`: the mark of its 81st column, and the unit that holds it.
struct ColumnMark {
    std::size_t mark;
    std::ptrdiff_t unit; // the mark, or the lead of the wide unit whose second column it is;
                         // that lead may be the last byte of the word before: -1
    bool second;         // a wide unit's second column
};

[[gnu::always_inline]] inline ColumnMark row_end_mark(Word marks, Word continuations, int columns) {
    const std::size_t mark = select_bit(marks, static_cast<std::size_t>(chunk_columns - columns));
    const bool second = (continuations >> mark & 1) != 0;
    return {mark, static_cast<std::ptrdiff_t>(mark) - (second ? 1 : 0), second};
}

// Where the row looked at ends in the word, relative to it, once it would go past 80 columns:
// before the unit of its 81st column, or where each byte is a column after its 80th byte.
template <bool terminal_columns>
[[gnu::always_inline]] inline std::ptrdiff_t row_end(const ScanState& s, const WordUnits& w) {
    if constexpr (!terminal_columns)
        return static_cast<std::ptrdiff_t>(s.row_start + row_bytes) -
               static_cast<std::ptrdiff_t>(s.at);
    return row_end_mark(w.marks, w.continuations, s.columns).unit;
}

// The row looked at, ended by the line feed at `feed` in the word: one chunk, or two where
// it is plain and longer than a row (a word holds less than a row). False once the scan stops.
template <bool terminal_columns>
[[gnu::always_inline]] inline bool end_row_at_feed(ScanState& s, const WordUnits& w,
                                                   std::size_t feed, std::size_t budget) {
    const Word before = low_bits(feed);
    const std::size_t feed_end = s.at + feed + 1;
    if (!s.tab && (w.tabs & before) == 0 &&
        feed_end - 1 - s.row_start <= short_row_bytes<terminal_columns>)
        return take_chunk(s, feed_end, budget);
    if (!s.plain || (w.unplain & before) != 0) {
        s.stop = ScanStop::needs_care;
        return false;
    }
    // Past the row's last column; where each byte is a column, the line feed takes one.
    const int columns = s.columns + count_bits(w.marks & before) + (terminal_columns ? 0 : 1);
    if (columns > chunk_columns &&
        !take_chunk(s, s.at + static_cast<std::size_t>(row_end<terminal_columns>(s, w)), budget))
        return false;
    return take_chunk(s, feed_end, budget);
}

// The row looked at, going on through a word without a line feed: a row ends in it where its
// plain units take it past 80 columns, or where each byte is a column, at 80 at once.
template <bool terminal_columns>
[[gnu::always_inline]] inline void go_on_row(ScanState& s, const WordUnits& w, std::size_t budget) {
    s.tab = s.tab || w.tabs != 0;
    if (!s.plain) return;
    const std::size_t plain_end = w.unplain != 0 ? first_bit(w.unplain) : w.there;
    const Word span = low_bits(plain_end);
    const int columns = s.columns + count_bits(w.marks & span);
    s.plain = w.unplain == 0;
    if (columns <= (terminal_columns ? chunk_columns : chunk_columns - 1)) {
        s.columns = columns;
        return;
    }
    if constexpr (terminal_columns) {
        // The second column of a wide unit whose last byte is in the next word: whether it is
        // whole, and so two columns wide, is told only there.
        const ColumnMark past = row_end_mark(w.marks, w.continuations, s.columns);
        if (past.second && past.mark == word_size - 1) {
            s.stop = ScanStop::needs_care;
            return;
        }
    }
    const std::ptrdiff_t cut = row_end<terminal_columns>(s, w);
    if (!take_chunk(s, s.at + static_cast<std::size_t>(cut), budget)) return;
    const Word rest = cut < 0 ? span : span & ~low_bits(static_cast<std::size_t>(cut));
    s.columns = count_bits(w.marks & rest) + (cut < 0 ? 1 : 0);
}

// The lines that lie wholly in the word, ending at the line feeds of `later`: fewer bytes
// than a row has columns, so one chunk each, up to one with a tab. False once the scan stops.
[[gnu::always_inline]] inline bool take_short_lines(ScanState& s, const WordUnits& w,
                                                    std::size_t first, Word later,
                                                    std::size_t budget) {
    const Word tabs = w.tabs & ~low_bits(first + 1);
    if (tabs == 0) return take_lines(s, later, budget);
    const Word before_tab = later & low_bits(first_bit(tabs));
    if (before_tab != 0 && !take_lines(s, before_tab, budget)) return false;
    s.stop = ScanStop::needs_care; // the line with the tab
    return false;
}

// The row that the last line feed of the word starts.
[[gnu::always_inline]] inline void start_row_after(ScanState& s, const WordUnits& w,
                                                   std::size_t feed) {
    const Word after = ~low_bits(feed + 1);
    s.columns = count_bits(w.marks & after);
    s.plain = (w.unplain & after) == 0;
    s.tab = (w.tabs & after) != 0;
}

// Takes the chunks that end in the word at s.at, and moves on to the next.
template <bool terminal_columns>
[[gnu::always_inline]] inline void take_word(ScanState& s, const WordUnits& w, std::size_t budget) {
    if (w.feeds == 0) {
        go_on_row<terminal_columns>(s, w, budget);
    } else {
        const std::size_t first = first_bit(w.feeds);
        if (!end_row_at_feed<terminal_columns>(s, w, first, budget)) return;
        const Word later = w.feeds & (w.feeds - 1);
        if (later != 0 && !take_short_lines(s, w, first, later, budget)) return;
        start_row_after(s, w, later != 0 ? last_bit(later) : first);
    }
    if (s.stop != ScanStop::going) return;
    const std::size_t seen = s.at + w.there;
    s.at += word_size;
    s.claimed = w.claimed_next;
    s.wide_mark = w.wide_mark_next;
    // A row with a tab, or too long to be a chunk for its bytes alone and not plain, is for
    // the careful cut.
    if (s.tab || (!s.plain && seen - s.row_start > short_row_bytes<terminal_columns>))
        s.stop = ScanStop::needs_care;
    else if (w.there < word_size)
        s.stop = ScanStop::out_of_bytes;
}

// The state of the loop over plain words, in registers: instead of where the row looked at
// starts, where a line feed ends a row of more bytes than a row has columns. See ScanState.
struct PlainRun {
    std::size_t long_from;
    std::size_t wanted;
    int columns;
    Word claimed;
    Word wide_mark;
};

// What the loop over plain words did with a word.
enum class PlainStep {
    taken,
    taken_and_left, // and the next word is for another loop
    left,           // nothing of it: it is for the general step
    done,           // as many chunks as wanted
    out_of_room,    // the next chunk ends past the budget
    out_of_bytes,   // the next chunk ends past the bytes there
};

// The plain row looked at, going on through a word without a line feed whose column marks are
// `marks`: it ends in the word where its units take it past 80 columns. Taken while it goes
// on, or why the loop stops.
template <bool long_leads, bool bounded>
[[gnu::always_inline]] inline PlainStep go_on_plain_row(PlainRun& r, std::size_t at, Word marks,
                                                        Word continuations, std::size_t budget) {
    const int through = r.columns + count_bits(marks);
    if (__builtin_expect(through <= chunk_columns, 1)) {
        r.columns = through;
        return PlainStep::taken;
    }
    // The 81st column on the word's last byte, which is for the general step: a lead whose
    // width it does not tell, taken as a lone byte here, or the second column of a wide unit
    // whose last byte is in the next word. Told from the count, in one test.
    const Word on_last_byte =
        (marks >> (word_size - 1)) & static_cast<Word>(through == chunk_columns + 1);
    if (on_last_byte != 0) return PlainStep::left;
    const ColumnMark past = row_end_mark(marks, continuations, r.columns);
    const std::size_t cut = at + static_cast<std::size_t>(past.unit);
    if (bounded && cut > budget) return PlainStep::out_of_room;
    r.long_from = cut + row_bytes;
    if (--r.wanted == 0) return PlainStep::done;
    r.columns = past.unit < 0 ? count_bits(marks) + 1 : count_bits(marks >> past.unit);
    return PlainStep::taken;
}

// The lines that the line feeds `feeds` of a plain word end, and the row after the last.
template <bool bounded>
[[gnu::always_inline]] inline PlainStep end_plain_lines(PlainRun& r, std::size_t at, Word marks,
                                                        Word continuations, Word feeds,
                                                        std::size_t budget) {
    // A line of more bytes than a row has columns, none of its line feeds by long_from, is
    // measured by its columns. A row of plain units can start more than a word before.
    if (__builtin_expect(at > r.long_from || bits_below(feeds, r.long_from + 1 - at) == 0, 0) &&
        r.columns + count_bits(marks & low_bits(first_bit(feeds))) > chunk_columns) {
        const std::size_t cut =
            at + static_cast<std::size_t>(row_end_mark(marks, continuations, r.columns).unit);
        if (bounded && cut > budget) return PlainStep::out_of_room;
        r.long_from = cut + row_bytes;
        if (--r.wanted == 0) return PlainStep::done;
    }
    const auto lines = static_cast<std::size_t>(count_bits(feeds));
    if (bounded) {
        const LinesWithin within = lines_within(feeds, at, budget, r.wanted);
        if (within.taken != 0) {
            r.long_from = within.end + row_bytes;
            r.wanted -= within.taken;
        }
        if (r.wanted == 0) return PlainStep::done;
        if (within.taken < lines) return PlainStep::out_of_room;
    } else if (lines >= r.wanted) {
        r.long_from = at + nth_bit(feeds, r.wanted) + 1 + row_bytes;
        r.wanted = 0;
        return PlainStep::done;
    } else {
        r.wanted -= lines;
    }
    const std::size_t last = last_bit(feeds);
    r.long_from = at + last + 1 + row_bytes;
    r.columns = count_bits(marks >> last >> 1);
    return PlainStep::taken;
}

// The plain word at `at` as most words are: no row is cut in it, and more chunks are wanted
// than its line feeds end. False, and nothing taken, for any other word. A row of more
// columns than a row holds has more bytes too, so a line no longer than a row in bytes needs
// no test of its own. With `long_leads` the word is taken without a branch on whether it
// holds a line feed, which no processor foresees in text of lines of many lengths. Without,
// that branch stays, and comes first, where the compiler splits the step in two: the moves
// cost more instructions than text of two-byte letters can spare.
template <bool long_leads>
[[gnu::always_inline]] inline bool take_uncut_lines(PlainRun& r, std::size_t at, Word marks,
                                                    Word feeds) {
    const std::size_t first =
        long_leads ? first_bit_or_end(feeds) : (feeds == 0 ? word_size : first_bit(feeds));
    const int first_row = r.columns + count_bits(bits_below(marks, first));
    const auto lines = static_cast<std::size_t>(count_bits(feeds));
    if (first_row > chunk_columns || lines >= r.wanted) return false;
    r.wanted -= lines;
    r.columns = first_row;
    if constexpr (long_leads) {
        const std::size_t last = last_bit(feeds | 1); // not used where there is no line feed
        choose_if_any(feeds, r.columns, count_bits(marks >> last >> 1), r.long_from,
                      at + last + 1 + row_bytes);
    } else if (feeds != 0) {
        const std::size_t last = last_bit(feeds);
        r.columns = count_bits(marks >> last >> 1);
        r.long_from = at + last + 1 + row_bytes;
    }
    return true;
}

// Takes the chunks that end in a plain word at `at`, told in `m`, of which the bytes of
// `present` are there: see take_plain_words. Unless `bounded`, every chunk ends within the
// budget.
template <bool long_leads, bool bounded>
[[gnu::always_inline]] inline PlainStep take_plain_word(PlainRun& r, std::size_t at,
                                                        const UnitMasks& m, std::size_t budget,
                                                        Word present = ~Word{0}) {
    const Word wide = long_leads ? m.wide : 0;
    if ((((m.leads << 1) | (wide << 2) | r.claimed) & present) != (m.continuations & present))
        return PlainStep::left;
    const Word marks =
        (long_leads ? ~m.continuations | (wide << 1) | r.wide_mark : ~m.continuations) & present;
    const Word feeds = m.line_feeds & present;
    if (bounded || !take_uncut_lines<long_leads>(r, at, marks, feeds)) {
        const PlainStep step =
            feeds == 0 ? go_on_plain_row<long_leads, bounded>(r, at, marks, m.continuations, budget)
                       : end_plain_lines<bounded>(r, at, marks, m.continuations, feeds, budget);
        if (step != PlainStep::taken) return step;
    }
    r.claimed = long_leads ? (m.leads >> (word_size - 1)) | (wide >> (word_size - 2))
                           : m.leads >> (word_size - 1);
    if constexpr (long_leads) {
        r.wide_mark = wide >> (word_size - 1);
        if (wide == 0 && r.wide_mark == 0) return PlainStep::taken_and_left; // for the other loop
    }
    // ASCII again, from the start of the row: for the common words.
    if ((m.leads | m.continuations) == 0 &&
        static_cast<std::size_t>(r.columns) + r.long_from == at + word_size + row_bytes)
        return PlainStep::taken_and_left;
    return PlainStep::taken;
}

// The last word, of which `there` bytes are there, where it takes the plain row looked at on:
// told apart, as it ends a scan. A character whose last bytes are still to come is not there
// yet.
template <class Blocks, bool copying>
[[gnu::noinline]] PlainStep take_plain_part(PlainRun& r, std::size_t at, const unsigned char* text,
                                            char* out, std::size_t there, std::size_t budget,
                                            const PlainLeads& leads) {
    if constexpr (copying) copy_word<Blocks>(text + at, out + at);
    const UnitMasks m = UnitClassifier<Blocks>(leads)(text + at);
    Word present = low_bits(there);
    const Word claims = claims_of(m, r.claimed);
    if ((~m.plain & present) != 0 || ((claims ^ m.continuations) & present) != 0)
        return PlainStep::left; // and a lead before a byte that is no continuation is broken
    const Word unfinished = unfinished_leads(m, present, r.claimed);
    if (unfinished != 0) present = low_bits(first_bit(unfinished));
    const PlainStep step = take_plain_word<true, true>(r, at, m, budget, present);
    return step == PlainStep::taken || step == PlainStep::taken_and_left ? PlainStep::out_of_bytes
                                                                         : step;
}

// The word at `at`, told and taken if it is plain, and copied on the way with `copying`.
template <bool long_leads, bool bounded, bool copying, class Blocks>
[[gnu::always_inline]] inline PlainStep
take_plain_word_at(const UnitClassifier<Blocks>& classify, PlainRun& r, std::size_t at,
                   const unsigned char* text, char* out, std::size_t budget) {
    UnitMasks m;
    if (!classify.template word_without_controls<long_leads, copying>(
            text + at, copy_place<copying>(out, at), m))
        return PlainStep::left;
    return take_plain_word<long_leads, bounded>(r, at, m, budget);
}

// Where the loop over plain words stands, and what it last did.
struct PlainPlace {
    PlainRun r;
    std::size_t at;
    PlainStep step;
};

// Plain words from `p.at`: those that lie wholly within `end` in a loop of their own with its
// state in registers, whole lines by their line feeds and rows by the columns of their units,
// and then those that reach past it while the chunks that end in them are still to be told.
// The row looked at is to be plain and without a tab. A word that the loop cannot take whole
// is left to the general step, with nothing of it taken; once the row looked at is common
// again, the loop leaves it to the common words. Without `long_leads` it takes words without
// leads of three or four bytes, and leaves those to the loop with them, which leaves back the
// words that hold none. A function of its own, given and giving back its state by value: in
// one with the other loops, its registers were crowded.
template <class Blocks, bool long_leads, bool copying>
[[gnu::noinline]] PlainPlace take_plain_words(PlainPlace p, const unsigned char* text, char* out,
                                              std::size_t end, std::size_t available,
                                              const PlainLeads& leads) {
    const UnitClassifier<Blocks> classify(leads); // in registers here
    const std::size_t words_end = end < word_size ? 0 : end - word_size + 1;
    std::size_t at = p.at;
    PlainRun r = p.r;
    PlainStep step = PlainStep::taken;
    for (; at < words_end; at += word_size) {
        step = take_plain_word_at<long_leads, false, copying>(classify, r, at, text, out, end);
        if (step != PlainStep::taken) break;
    }
    // Past the budget a chunk ends within a row.
    for (; step == PlainStep::taken && at + word_size <= available &&
           at < end + 2 * row_bytes + word_size;
         at += word_size) {
        step = take_plain_word_at<long_leads, true, copying>(classify, r, at, text, out, end);
        if (step != PlainStep::taken) break;
    }
    if (step == PlainStep::taken_and_left) at += word_size;
    return {r, at, step};
}

// The loop over plain words taken to the end of the bytes there, where a scan of them stops:
// through the last word, if that is short.
template <class Blocks, bool copying>
[[gnu::always_inline]] inline void end_plain_words(PlainPlace& p, const unsigned char* text,
                                                   char* out, std::size_t end,
                                                   std::size_t available, const PlainLeads& leads) {
    if (p.step != PlainStep::taken || p.at >= end + 2 * row_bytes + word_size) return;
    if (p.at >= available)
        p.step = PlainStep::out_of_bytes;
    else if (p.at + word_size > available)
        p.step =
            take_plain_part<Blocks, copying>(p.r, p.at, text, out, available - p.at, end, leads);
}

// The state of the loop over plain words, and back.
[[gnu::always_inline]] inline PlainPlace plain_place(const ScanState& s, bool long_leads) {
    return {{s.row_start + row_bytes, s.wanted, s.columns, s.claimed, long_leads ? s.wide_mark : 0},
            s.at,
            PlainStep::taken};
}

[[gnu::always_inline]] inline void take_place(ScanState& s, const PlainPlace& p) {
    s.at = p.at;
    s.row_start = p.r.long_from - row_bytes;
    s.wanted = p.r.wanted;
    s.columns = p.r.columns;
    s.claimed = p.r.claimed;
    s.wide_mark = p.r.wide_mark;
    if (p.step == PlainStep::done) s.stop = ScanStop::done;
    if (p.step == PlainStep::out_of_room) s.stop = ScanStop::out_of_room;
    if (p.step == PlainStep::out_of_bytes) s.stop = ScanStop::out_of_bytes;
}

// The plain words from s.at: see the above.
template <class Blocks, bool long_leads, bool copying>
[[gnu::always_inline]] inline void
take_plain_words(ScanState& s, const unsigned char* text, char* out, std::size_t end,
                 std::size_t available, const PlainLeads& leads) {
    PlainPlace p = take_plain_words<Blocks, long_leads, copying>(plain_place(s, long_leads), text,
                                                                 out, end, available, leads);
    end_plain_words<Blocks, copying>(p, text, out, end, available, leads);
    take_place(s, p);
}

// The general step, for a word of `there` bytes that the loops do not take whole.
template <class Blocks, bool terminal_columns, bool copying>
[[gnu::noinline]] void take_any_word(ScanState& s, const unsigned char* text, char* out,
                                     std::size_t there, std::size_t budget,
                                     const PlainLeads* leads) {
    if constexpr (copying) copy_word<Blocks>(text + s.at, out + s.at);
    if constexpr (terminal_columns) {
        const UnitClassifier<Blocks> classify(*leads);
        // Until their kind is learned, every character of it would come to this step, even in
        // lines short enough to need no care: the careful cut learns it.
        if ((classify.unlearned_leads(text + s.at) & low_bits(there)) != 0) {
            s.stop = ScanStop::needs_care;
            return;
        }
        take_word<true>(s, utf8_word<Blocks>(text + s.at, there, s, classify), budget);
    } else {
        take_word<false>(s, single_byte_word(byte_mask<Blocks>(text + s.at, '\n'), there), budget);
    }
}

// A scan looks this far past its budget for the end of the chunk that does not fit: a chunk
// of plain units, or one of no more bytes than a row has columns, ends within it.
constexpr std::size_t scan_past_budget = fast_chunks_overrun - 2 * word_size;

// What a scan is given, and where it stands, as it goes on in a function of its own: in one
// register each, so that calling it needs no arguments in memory. Every place in one buffer of
// input is far below 4 GiB.
struct ScanLimits {
    std::uint32_t available;
    std::uint32_t budget; // at most `available`: no chunk ends past the bytes there
};

struct ScanPlace {
    std::uint32_t at;
    std::uint32_t row_start;
};

// A scan once the common words have stopped: word by word, each unit told, and the loops of
// their own again while they take words. Given the state where they stopped, and giving it
// back where the scan stops.
template <class Blocks, bool terminal_columns, bool copying>
[[gnu::noinline]] ScanState scan_on(const unsigned char* text, char* out, const PlainLeads* leads,
                                    ScanLimits limits, ScanState s) {
    const std::size_t available = limits.available;
    const std::size_t budget = limits.budget;
    const std::size_t scan_end =
        available - budget > scan_past_budget ? budget + scan_past_budget : available;
    for (;;) {
        // The loops of their own while they take words, and the general step when they do not.
        const std::size_t from = s.at;
        if (terminal_columns && s.plain && !s.tab && s.at + word_size <= available) {
            if (s.wide_mark == 0)
                take_plain_words<Blocks, false, copying>(s, text, out, budget, available, *leads);
            if (s.stop != ScanStop::going) break;
            if (s.at + word_size <= available &&
                (s.wide_mark != 0 || holds_long_leads<Blocks>(text + s.at)))
                take_plain_words<Blocks, true, copying>(s, text, out, budget, available, *leads);
            if (s.stop != ScanStop::going) break;
        }
        if (!terminal_columns || row_is_common(s)) {
            take_common_words<Blocks, terminal_columns, copying>(s, text, out, budget, available);
            if (s.stop != ScanStop::going) break;
        }
        if (s.at != from) continue;
        if (s.at >= scan_end) {
            s.stop = s.at >= available ? ScanStop::out_of_bytes : ScanStop::out_of_room;
            break;
        }
        const std::size_t left = available - s.at;
        take_any_word<Blocks, terminal_columns, copying>(
            s, text, out, left < word_size ? left : word_size, budget, leads);
        if (s.stop != ScanStop::going) break;
    }
    return s;
}

FastChunks chunks_taken(const ScanState& s, std::size_t most) {
    return {most - s.wanted, static_cast<std::uint32_t>(s.row_start), s.stop};
}

ScanLimits limits_of(std::size_t available, std::size_t budget) {
    return {static_cast<std::uint32_t>(available), static_cast<std::uint32_t>(budget)};
}

// The scan on from where the common words stopped, in a row they leave common: apart, so that
// the function of the common words holds no state of the scan in memory. Yields the chunks it
// took itself.
template <class Blocks, bool terminal_columns, bool copying>
[[gnu::noinline]] FastChunks scan_on_from_common(const unsigned char* text, char* out,
                                                 const PlainLeads* leads, ScanLimits limits,
                                                 ScanPlace place, std::size_t wanted) {
    ScanState s;
    s.at = place.at;
    s.row_start = place.row_start;
    s.wanted = wanted;
    s.columns = static_cast<int>(place.at - place.row_start);
    return chunks_taken(scan_on<Blocks, terminal_columns, copying>(text, out, leads, limits, s),
                        wanted);
}

// Whether the first eight bytes hold one above 0x7F: they are all there, or in the read
// slack, where a byte above 0x7F only leads to the longer way.
[[gnu::always_inline]] inline bool starts_beyond_ascii(const unsigned char* text) {
    Word first = 0;
    std::memcpy(&first, text, sizeof first);
    return (first & 0x8080808080808080) != 0;
}

// Chunks many at a time: see VectorCuts::fast_chunks. Most stretches of most texts end in the
// common words, which this keeps small.
template <class Blocks, bool terminal_columns, bool copying>
[[gnu::noinline]] FastChunks scan_chunks(const unsigned char* text, std::size_t available,
                                         std::size_t most, std::size_t budget,
                                         const PlainLeads* leads, char* out) {
    if (budget > available) budget = available;
    const CommonPlace c = take_common_words<Blocks, terminal_columns, copying>(
        {0, 0, most, ScanStop::going}, text, out, budget, available);
    FastChunks taken{0, static_cast<std::uint32_t>(c.row_start), c.stop};
    if (c.stop == ScanStop::going)
        taken = scan_on_from_common<Blocks, terminal_columns, copying>(
            text, out, leads, limits_of(available, budget),
            {static_cast<std::uint32_t>(c.at), static_cast<std::uint32_t>(c.row_start)}, c.wanted);
    taken.chunks += most - c.wanted;
    return taken;
}

// Text that starts beyond ASCII: its plain words in their loops first, where most stretches
// of such text end, and the rest word by word.
template <class Blocks>
[[gnu::noinline]] FastChunks scan_plain_first(const unsigned char* text, std::size_t available,
                                              std::size_t most, std::size_t budget,
                                              const PlainLeads& leads, char* out) {
    ScanState s;
    s.wanted = most;
    PlainPlace p = take_plain_words<Blocks, false, true>(plain_place(s, false), text, out, budget,
                                                         available, leads);
    if (p.step == PlainStep::left && holds_long_leads<Blocks>(text + p.at) && p.r.wide_mark == 0)
        p = take_plain_words<Blocks, true, true>(p, text, out, budget, available, leads);
    end_plain_words<Blocks, true>(p, text, out, budget, available, leads);
    take_place(s, p);
    if (s.stop != ScanStop::going) return chunks_taken(s, most);
    return chunks_taken(
        scan_on<Blocks, true, true>(text, out, &leads, limits_of(available, budget), s), most);
}

template <class Blocks>
FastChunks fast_chunks(const char* text, std::size_t available, std::size_t most,
                       std::size_t budget, const PlainLeads* leads, char* copy_to) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    if (leads != nullptr) {
        if (copy_to != nullptr)
            return scan_chunks<Blocks, true, true>(bytes, available, most, budget, leads, copy_to);
        return scan_chunks<Blocks, true, false>(bytes, available, most, budget, leads, nullptr);
    }
    if (copy_to != nullptr)
        return scan_chunks<Blocks, false, true>(bytes, available, most, budget, nullptr, copy_to);
    return scan_chunks<Blocks, false, false>(bytes, available, most, budget, nullptr, nullptr);
}

// Text that starts beyond ASCII is seldom made of common words: it is scanned word by word
// from the start.
template <class Blocks>
FastChunks copying_utf8(const char* text, std::size_t available, std::size_t most,
                        std::size_t budget, const PlainLeads* leads, char* copy_to) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    if (starts_beyond_ascii(bytes))
        return scan_plain_first<Blocks>(bytes, available, most,
                                        budget < available ? budget : available, *leads, copy_to);
    return scan_chunks<Blocks, true, true>(bytes, available, most, budget, leads, copy_to);
}

template <class Blocks>
FastChunks copying_single_bytes(const char* text, std::size_t available, std::size_t most,
                                std::size_t budget, const PlainLeads*, char* copy_to) {
    return scan_chunks<Blocks, false, true>(reinterpret_cast<const unsigned char*>(text), available,
                                            most, budget, nullptr, copy_to);
}

} // namespace
} // namespace lumvark
