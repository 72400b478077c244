#include "console/key_decoder.hpp"

#include "console/key_codes.hpp"

namespace lumvark {

namespace {

constexpr int escape = 27;

int key_for_tilde(int number) {
    switch (number) {
    case 1:
    case 7: return keys::home;
    case 2: return keys::insert;
    case 3: return keys::erase;
    case 4:
    case 8: return keys::end;
    case 5: return keys::page_up;
    case 6: return keys::page_down;
    default: break;
    }
    if (number >= 11 && number <= 15) return keys::f1 + (number - 11);
    if (number >= 17 && number <= 21) return keys::f1 + 5 + (number - 17);
    if (number == 23 || number == 24) return keys::f1 + 10 + (number - 23);
    return keys::unknown_sequence;
}

// The final letter of ESC [ … or ESC O …, whatever modifiers came before it.
int key_for_final(int final_byte) {
    switch (final_byte) {
    case 'A': return keys::up;
    case 'B': return keys::down;
    case 'C': return keys::right;
    case 'D': return keys::left;
    case 'H': return keys::home;
    case 'F': return keys::end;
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return keys::f1 + (final_byte - 'P');
    default: return keys::unknown_sequence;
    }
}

} // namespace

int KeyDecoder::next(KeyByteSource& source, bool wait) {
    if (pushed_back_ >= 0) {
        int byte = pushed_back_;
        pushed_back_ = -1;
        return byte;
    }
    return source.next_byte(wait);
}

int KeyDecoder::read_key(KeyByteSource& source) {
    int byte = next(source, true);
    if (byte < 0) return keys::none;
    if (byte == escape) return escape_sequence(source);
    if (byte >= 0xC2 && byte <= 0xF4) return utf8_character(source, byte);
    return byte; // ASCII, or a byte that cannot start a UTF-8 character: itself
}

int KeyDecoder::escape_sequence(KeyByteSource& source) {
    int byte = next(source, false);
    if (byte < 0) return escape; // Esc alone: nothing followed in time
    if (byte == 'O') {
        int final_byte = next(source, false);
        if (final_byte < 0) return keys::alt + 'O';
        return key_for_final(final_byte);
    }
    if (byte == '[') {
        int number = -1;
        bool first_parameter = true;
        for (bool first = true;; first = false) {
            int part = next(source, false);
            if (part < 0) return keys::unknown_sequence;
            if (first && part == '[') { // the Linux console's F1 to F5: ESC [ [ A … E
                int letter = next(source, false);
                return letter >= 'A' && letter <= 'E' ? keys::f1 + (letter - 'A')
                                                      : keys::unknown_sequence;
            }
            if (part >= '0' && part <= '9' && first_parameter)
                number = (number < 0 ? 0 : number * 10) + (part - '0');
            else if (part == ';')
                first_parameter = false;
            else if (part >= 0x40 && part <= 0x7E)
                return part == '~' ? key_for_tilde(number) : key_for_final(part);
            else if (part < 0x20 || part > 0x3F)
                return keys::unknown_sequence; // not part of any sequence we know
        }
    }
    if (byte < 0x80 && byte != escape) return keys::alt + byte;
    pushed_back_ = byte; // a second Esc, or a character: a key of its own
    return escape;
}

int KeyDecoder::utf8_character(KeyByteSource& source, int lead) {
    int following = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    int code = lead & (0x3F >> following);
    for (int i = 0; i < following; ++i) {
        int byte = next(source, false);
        if (byte < 0) return lead;
        if ((byte & 0xC0) != 0x80) {
            pushed_back_ = byte; // not a continuation: it starts the next key
            return lead;
        }
        code = (code << 6) | (byte & 0x3F);
    }
    return code;
}

} // namespace lumvark
