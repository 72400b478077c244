#include "console/chunks/terminal_columns.hpp"

#include <cstring>

#include "console/chunks/char_width.hpp"
#include "console/chunks/escape_sequence.hpp"

namespace lumvark {

namespace {

constexpr unsigned char line_feed = '\n';
constexpr unsigned char carriage_return = '\r';
constexpr unsigned char tab = '\t';
constexpr unsigned char escape = 0x1B;
constexpr int tab_stop = 8;

struct Unit {
    enum Kind { counted, sequence, unfinished } kind = counted;
    std::size_t length = 1;
    int width = 1;
};

constexpr Unit lone_byte{};

bool continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The character at `at`, of which `left` (at least 1) bytes are there.
Unit character_at(const unsigned char* at, std::size_t left, bool input_ended, CharWidths& widths) {
    const unsigned char lead = at[0];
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
    if (here < length) return input_ended ? lone_byte : Unit{Unit::unfinished, 0, 0};
    char32_t code_point = lead & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i)
        code_point = code_point << 6 | (at[i] & 0x3Fu);
    return {Unit::counted, length, widths.of(code_point)};
}

// The unit at `text + at` in a row `columns` wide so far, with sequences of at most `room`
// bytes.
Unit unit_at(const unsigned char* text, std::size_t at, std::size_t available, bool input_ended,
             std::size_t room, int columns, CharWidths& widths) {
    const unsigned char byte = text[at];
    if (byte >= 0x80) return character_at(text + at, available - at, input_ended, widths);
    if (byte == tab) return {Unit::counted, 1, (columns / tab_stop + 1) * tab_stop - columns};
    if (byte == carriage_return) {
        // Before a line feed it is part of the line's end, and takes no column.
        if (at + 1 == available) return input_ended ? lone_byte : Unit{Unit::unfinished, 0, 0};
        return {Unit::counted, 1, text[at + 1] == line_feed ? 0 : 1};
    }
    if (byte != escape) return lone_byte;
    EscapeSequence found = escape_sequence_at(text + at, available - at, room);
    if (found.kind == EscapeSequence::whole) return {Unit::sequence, found.length, 0};
    if (found.kind == EscapeSequence::unfinished && !input_ended) return {Unit::unfinished, 0, 0};
    return lone_byte; // not a sequence after all: the control character it is
}

} // namespace

ChunkEnd cut_by_terminal_columns(const unsigned char* text, std::size_t available, bool input_ended,
                                 std::size_t room) {
    CharWidths& widths = char_widths();
    std::size_t at = 0;
    int columns = 0;
    bool holds_tab = false;
    for (;;) {
        if (at == room) return {at, true, holds_tab};
        if (at == available) return {at, input_ended, holds_tab};
        if (text[at] == line_feed) return {at + 1, true, holds_tab};
        Unit unit = unit_at(text, at, available, input_ended, room, columns, widths);
        if (unit.kind == Unit::unfinished) return {at, false, holds_tab};
        if (unit.length > room - at) {
            if (at != 0) return {at, true, holds_tab};
            unit = lone_byte; // a character longer than the whole buffer goes a byte at a time
        }
        if (unit.width > chunk_columns - columns) return {at, true, holds_tab};
        holds_tab = holds_tab || text[at] == tab;
        at += unit.length;
        columns += unit.width;
    }
}

std::size_t terminal_columns(const char* text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const std::size_t size = std::strlen(text);
    CharWidths& widths = char_widths();
    std::size_t columns = 0;
    for (std::size_t at = 0; at < size;) {
        Unit unit =
            unit_at(bytes, at, size, true, size, static_cast<int>(columns % tab_stop), widths);
        columns += static_cast<std::size_t>(unit.width);
        at += unit.length;
    }
    return columns;
}

} // namespace lumvark
