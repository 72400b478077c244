// How text is cut into chunks, stated plainly for the tests and the fuzzers to check the
// streams against. The whole text is known at once. UTF-8 is split into units by utf8proc's
// own decoder (a valid character, or a single byte that does not start one), tabs and escape
// sequences by the grammar written out once more here, and the chunks are built a unit at a
// time.
#pragma once

#include <cstddef>
#include <string>
#include <utf8proc.h>
#include <vector>

#include "console/chunks/chunk_end.hpp"

namespace lumvark::testing {

struct TextUnit {
    enum Kind { other, line_feed, tab, sequence } kind;
    std::size_t length;
    int width; // for a tab, worked out where it stands
};

// The escape sequence at `at` (an ESC), or 0: CSI, OSC up to BEL or ESC \, or ESC with
// intermediates and a final byte.
inline std::size_t sequence_length(const std::string& text, std::size_t at) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const std::size_t n = text.size();
    std::size_t i = at + 1;
    if (i < n && byte(i) == '[') {
        for (++i; i < n && byte(i) >= 0x30 && byte(i) <= 0x3F;)
            ++i;
        while (i < n && byte(i) >= 0x20 && byte(i) <= 0x2F)
            ++i;
        return i < n && byte(i) >= 0x40 && byte(i) <= 0x7E ? i + 1 - at : 0;
    }
    if (i < n && byte(i) == ']') {
        for (++i; i < n; ++i) {
            if (byte(i) == 0x07) return i + 1 - at;
            if (byte(i) == 0x1B) return i + 1 < n && byte(i + 1) == '\\' ? i + 2 - at : 0;
            if (byte(i) < 0x20 || byte(i) == 0x7F) return 0;
        }
        return 0;
    }
    while (i < n && byte(i) >= 0x20 && byte(i) <= 0x2F)
        ++i;
    return i < n && byte(i) >= 0x30 && byte(i) <= 0x7E ? i + 1 - at : 0;
}

// The units of `text`; escape sequences only up to `room` bytes (a longer one counts byte by
// byte).
inline std::vector<TextUnit> units_of(const std::string& text, Characters characters,
                                      std::size_t room = static_cast<std::size_t>(-1)) {
    std::vector<TextUnit> units;
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        TextUnit unit{TextUnit::other, 1, 1};
        if (byte == '\n') {
            unit.kind = TextUnit::line_feed;
        } else if (characters == Characters::utf8 && byte == '\r' && at + 1 < text.size() &&
                   text[at + 1] == '\n') {
            unit.width = 0; // part of the line's end
        } else if (characters == Characters::utf8 && byte == '\t') {
            unit.kind = TextUnit::tab;
        } else if (characters == Characters::utf8 && byte == 0x1B) {
            std::size_t length = sequence_length(text, at);
            if (length != 0 && length <= room) unit = {TextUnit::sequence, length, 0};
        } else if (characters == Characters::utf8 && byte >= 0x80) {
            utf8proc_int32_t code_point = 0;
            utf8proc_ssize_t length =
                utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + at),
                                 static_cast<utf8proc_ssize_t>(text.size() - at), &code_point);
            // C1 controls count 1, as C0 ones; any other takes the library's width.
            if (length > 1)
                unit.length = static_cast<std::size_t>(length),
                unit.width = code_point < 0xA0 ? 1 : utf8proc_charwidth(code_point);
        }
        units.push_back(unit);
        at += unit.length;
    }
    return units;
}

// The chunks of `text`, each at most `room` bytes (capacity - 1) and chunk_columns columns.
// A unit of no column joins a full chunk; on UTF-8 text, so does a line feed. A character too
// long for the whole buffer ends the chunk before it as any that does not fit; its bytes then
// go one at a time.
inline std::vector<std::string> reference_chunks(const std::string& text, std::size_t room,
                                                 Characters characters) {
    std::vector<std::string> chunks;
    std::size_t at = 0, bytes = 0;
    int columns = 0;
    auto end_chunk = [&] {
        if (bytes > 0) chunks.push_back(text.substr(at, bytes));
        at += bytes;
        bytes = 0;
        columns = 0;
    };
    auto take = [&](TextUnit unit) {
        int width = unit.width;
        if (unit.kind == TextUnit::tab) width = (columns / 8 + 1) * 8 - columns;
        if (unit.kind == TextUnit::line_feed && characters == Characters::utf8) width = 0;
        bool ended = bytes > 0 && text[at + bytes - 1] == '\n';
        if (ended || columns + width > chunk_columns || bytes + unit.length > room) end_chunk();
        if (unit.kind == TextUnit::tab) width = (columns / 8 + 1) * 8 - columns;
        bytes += unit.length;
        columns += width;
    };
    for (TextUnit unit : units_of(text, characters, room)) {
        if (unit.length <= room) {
            take(unit);
            continue;
        }
        end_chunk();
        for (std::size_t i = 0; i < unit.length; ++i)
            take({TextUnit::other, 1, 1});
    }
    end_chunk();
    return chunks;
}

} // namespace lumvark::testing
