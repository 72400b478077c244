// How many columns of the console a Unicode character takes: 2 for East Asian wide and
// fullwidth characters, 0 for combining marks and other characters that take no column of
// their own, 1 for the rest. The widths come from utf8proc; a character's width is asked of
// it once, together with its 63 neighbours, and kept in a table that the text is then
// measured against.
#pragma once

#include <cstdint>

namespace lumvark {

namespace width_table {
// Width + 1 of every character below U+10000, or 0 while its group of 64 is not yet known.
extern std::uint8_t known[0x10000];
int look_up(char32_t code_point); // asks the library, filling the table where it can
} // namespace width_table

// A control character counts 1, as the ASCII ones do: the C1 controls (U+0080 to U+009F)
// have no width of their own, and counting them 1 can only make a chunk shorter on screen.
inline int char_width(char32_t code_point) {
    if (code_point < 0x10000) {
        int known = width_table::known[code_point];
        if (known != 0) return known - 1;
    }
    return width_table::look_up(code_point);
}

// Lead bytes of two-byte characters (0xC2 to 0xDF) whose 64 characters are all 1 column
// wide come in runs, such as the Greek and Cyrillic leads 0xCE to 0xD1. For such a lead,
// the first and last lead of its run; for any other, an empty run (first > last).
struct LeadRun {
    unsigned char first;
    unsigned char last;
};
LeadRun one_column_lead_run(unsigned char lead);

} // namespace lumvark
