// How text is cut into chunks, stated plainly for the tests and the fuzzer to check the
// streams against: UTF-8 is split into units by utf8proc's own decoder (a valid character,
// or a single byte that does not start one), and the chunks are built a unit at a time.
#pragma once

#include <cstddef>
#include <string>
#include <utf8proc.h>
#include <vector>

#include "console/console_streams.hpp"

namespace lumvark::testing {

struct TextUnit {
    std::size_t length;
    int width;
};

inline std::vector<TextUnit> units_of(const std::string& text, Characters characters) {
    std::vector<TextUnit> units;
    for (std::size_t at = 0; at < text.size();) {
        utf8proc_int32_t code_point = 0;
        utf8proc_ssize_t length =
            characters == Characters::utf8
                ? utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + at),
                                   static_cast<utf8proc_ssize_t>(text.size() - at), &code_point)
                : -1;
        if (length <= 1) {
            units.push_back({1, 1}); // ASCII, a byte that starts no character, or a code page's
        } else {
            // Control characters count 1, C1 as C0; any other takes the library's width.
            int width = code_point < 0xA0 ? 1 : utf8proc_charwidth(code_point);
            units.push_back({static_cast<std::size_t>(length), width});
        }
        at += units.back().length;
    }
    return units;
}

// The chunks of `text`, each at most `room` bytes (capacity - 1) and chunk_columns columns.
// A character too long for the whole buffer ends the chunk before it as any character that
// does not fit; its first byte then makes a chunk of its own, and the rest are lone bytes.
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
    std::size_t lone_bytes = 0; // of a character too long for the buffer
    for (TextUnit unit : units_of(text, characters)) {
        if (unit.length > room) {
            end_chunk();
            bytes = 1;
            end_chunk();
            lone_bytes = unit.length - 1;
        }
        for (std::size_t part = 0; part < (lone_bytes > 0 ? lone_bytes : 1); ++part) {
            const TextUnit taken = lone_bytes > 0 ? TextUnit{1, 1} : unit;
            bool ended = bytes > 0 && text[at + bytes - 1] == '\n';
            if (ended || columns + taken.width > chunk_columns || bytes + taken.length > room)
                end_chunk();
            bytes += taken.length;
            columns += taken.width;
        }
        lone_bytes = 0;
    }
    end_chunk();
    return chunks;
}

} // namespace lumvark::testing
