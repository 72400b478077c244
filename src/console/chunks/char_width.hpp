// How many columns of the console a Unicode character takes: 2 for East Asian wide and
// fullwidth characters, 0 for combining marks and other characters that take no column of
// their own, 1 for the rest. The widths come from utf8proc; a character's width is asked of
// it once, together with its 63 neighbours, and kept in a table that text is measured against.
#pragma once

#include <cstdint>

namespace lumvark {

class CharWidths {
  public:
    // A control character counts 1, as the ASCII ones do: the C1 controls (U+0080 to U+009F)
    // have no width of their own, and counting them 1 can only make a chunk shorter on screen.
    int of(char32_t code_point) {
        if (code_point < plane_size) {
            int known = known_[code_point];
            if (known != 0) return known - 1;
        }
        return look_up(code_point);
    }

  private:
    static constexpr char32_t plane_size = 0x10000;
    int look_up(char32_t code_point); // asks the library, filling the table where it can

    // Width + 1 of every character below U+10000, or 0 while its group of 64 is not yet
    // known. Only the pages of it that text touches take memory.
    std::uint8_t known_[plane_size] = {};
};

// The one table, filled as characters are met.
CharWidths& char_widths();

} // namespace lumvark
