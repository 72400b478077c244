#include "console/chunks/char_width.hpp"

#include <utf8proc.h>

namespace lumvark {

namespace {

constexpr char32_t group_size = 64;

int from_library(char32_t code_point) {
    if (code_point >= 0x80 && code_point < 0xA0) return 1; // C1 controls, as C0 ones count
    int width = utf8proc_charwidth(static_cast<utf8proc_int32_t>(code_point));
    return width < 0 ? 0 : width > 2 ? 2 : width;
}

} // namespace

int CharWidths::look_up(char32_t code_point) {
    if (code_point >= plane_size) return from_library(code_point);
    char32_t first = code_point & ~(group_size - 1);
    for (char32_t c = first; c < first + group_size; ++c)
        known_[c] = static_cast<std::uint8_t>(from_library(c) + 1);
    return known_[code_point] - 1;
}

namespace {
constinit CharWidths widths; // all zero: nothing known yet, and nothing to construct
} // namespace

CharWidths& char_widths() {
    return widths;
}

} // namespace lumvark
