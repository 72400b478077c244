// Escape sequences in UTF-8 text, such as colours and hyperlinks: they take no column on a
// terminal, and a chunk never cuts one.
#pragma once

#include <cstddef>

namespace lumvark {

// What stands at an ESC.
struct EscapeSequence {
    enum Kind { whole, none, unfinished } kind;
    std::size_t length; // with `whole`
};

// The sequence at `text` (an ESC), of which `available` bytes are there. It is `whole` only
// within `most` bytes: a longer one, or bytes that do not form one, are `none`, and count as
// the characters they are. `unfinished`: more bytes are needed to tell. Recognised:
//   ESC [, parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F, a final byte 0x40-0x7E;
//   ESC ], anything but a control character, up to BEL or ESC \;
//   ESC, intermediate bytes 0x20-0x2F, a final byte 0x30-0x7E (ESC ( B, ESC 7).
EscapeSequence escape_sequence_at(const unsigned char* text, std::size_t available,
                                  std::size_t most);

} // namespace lumvark
