#include "console/chunks/escape_sequence.hpp"

namespace lumvark {

namespace {

constexpr unsigned char escape = 0x1B;
constexpr unsigned char bell = 0x07;

bool control(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F;
}

// The sequence's bytes after ESC and its introducer, up to its end: `at` is where the next
// byte is looked at. Yields the length with the end, or 0 for bytes that do not form one.
std::size_t control_sequence_end(const unsigned char* text, std::size_t at, std::size_t end) {
    while (at < end && text[at] >= 0x30 && text[at] <= 0x3F)
        ++at; // parameters
    while (at < end && text[at] >= 0x20 && text[at] <= 0x2F)
        ++at;                      // intermediates
    if (at == end) return end + 1; // not yet known
    return text[at] >= 0x40 && text[at] <= 0x7E ? at + 1 : 0;
}

std::size_t command_string_end(const unsigned char* text, std::size_t at, std::size_t end) {
    for (; at < end; ++at) {
        if (text[at] == bell) return at + 1;
        if (text[at] == escape) {
            if (at + 1 == end) return end + 1;
            return text[at + 1] == '\\' ? at + 2 : 0;
        }
        if (control(text[at])) return 0;
    }
    return end + 1;
}

std::size_t plain_escape_end(const unsigned char* text, std::size_t at, std::size_t end) {
    while (at < end && text[at] >= 0x20 && text[at] <= 0x2F)
        ++at; // intermediates
    if (at == end) return end + 1;
    return text[at] >= 0x30 && text[at] <= 0x7E ? at + 1 : 0;
}

} // namespace

EscapeSequence escape_sequence_at(const unsigned char* text, std::size_t available,
                                  std::size_t most) {
    // Looked at only as far as a sequence may reach: one that has not ended there is too
    // long, whatever follows.
    const std::size_t end = available < most ? available : most;
    std::size_t length = end + 1;
    if (end < 2) {
        // not yet known
    } else if (text[1] == '[') {
        length = control_sequence_end(text, 2, end);
    } else if (text[1] == ']') {
        length = command_string_end(text, 2, end);
    } else {
        length = plain_escape_end(text, 1, end);
    }
    if (length == 0) return {EscapeSequence::none, 0};
    if (length <= end) return {EscapeSequence::whole, length};
    return {available < most ? EscapeSequence::unfinished : EscapeSequence::none, 0};
}

} // namespace lumvark
