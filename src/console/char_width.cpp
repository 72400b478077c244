/*
 * Fills the width table 64 characters at a time, when one of them is first asked for, and from
 * those widths works out the runs of one-column leads once, on the first call. Both stay in static
 * storage, filled without locks.
 */
#include "console/char_width.hpp"

#include <utf8proc.h>

namespace lumvark {

namespace width_table {

std::uint8_t known[0x10000];

namespace {
constexpr char32_t group_size = 64;

int from_library(char32_t code_point) {
    if (code_point >= 0x80 && code_point < 0xA0) return 1; // C1 controls, as C0 ones count
    int width = utf8proc_charwidth(static_cast<utf8proc_int32_t>(code_point));
    // Clamped to 0 to 2, so that the stored width + 1 is never 0, the mark of an unknown group.
    return width < 0 ? 0 : width > 2 ? 2 : width;
}
} // namespace

int look_up(char32_t code_point) {
    if (code_point >= 0x10000) return from_library(code_point);
    char32_t first = code_point & ~(group_size - 1);
    for (char32_t c = first; c < first + group_size; ++c)
        known[c] = static_cast<std::uint8_t>(from_library(c) + 1);
    return known[code_point] - 1;
}

} // namespace width_table

namespace {
bool all_one_column(unsigned char lead) {
    // Lead 0xD0 gives 0x10 << 6, so U+0400 to U+043F are checked.
    char32_t first = static_cast<char32_t>(lead & 0x1F) << 6;
    for (char32_t c = first; c < first + 64; ++c) {
        if (char_width(c) != 1) return false;
    }
    return true;
}
} // namespace

LeadRun one_column_lead_run(unsigned char lead) {
    static bool ready = false;
    static LeadRun runs[0x20]; // by lead & 0x1F
    if (!ready) {
        ready = true;
        for (unsigned at = 0x02; at < 0x20;) {
            unsigned end = at;
            while (end < 0x20 && all_one_column(static_cast<unsigned char>(0xC0 | end)))
                ++end;
            for (unsigned in = at; in < end; ++in)
                runs[in] = {static_cast<unsigned char>(0xC0 | at),
                            static_cast<unsigned char>(0xC0 | (end - 1))};
            // An empty run must still advance `at`, or the loop would never end.
            if (end == at)
                runs[at++] = {1, 0};
            else
                at = end;
        }
    }
    // Without this check, 0xE2 would share the entry of 0xC2.
    if (lead < 0xC2 || lead > 0xDF) return {1, 0};
    return runs[lead & 0x1F];
}

} // namespace lumvark
