#include "platform/posix/key_decoder.hpp"

#include "platform/key_codes.hpp"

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
    if (byte == escape) return after_escape(source, false);
    return key_starting_with(source, byte);
}

int KeyDecoder::key_starting_with(KeyByteSource& source, int byte) {
    if (byte < 0x80) return byte; // ASCII: itself
    return utf8_character(source, byte);
}

// What follows an Esc in time decides what it was: nothing, Esc alone; '[' or 'O', a cursor
// or function key; anything else, Alt with the key that follows. Alt with Esc may itself
// lead an escape sequence (Alt+Up as ESC ESC [ A), but goes no deeper than that.
int KeyDecoder::after_escape(KeyByteSource& source, bool under_alt) {
    int byte = next(source, false);
    if (byte < 0) return escape; // Esc alone: nothing followed in time
    if (byte == 'O') {
        int final_byte = next(source, false);
        if (final_byte < 0) return keys::alt + 'O';
        return key_for_final(final_byte);
    }
    if (byte == '[') return control_sequence(source);
    if (under_alt) {
        pushed_back_ = byte; // a third Esc, or a key after Alt+Esc: a key of its own
        return escape;
    }
    if (byte == escape) return keys::alt + after_escape(source, true);
    return keys::alt + key_starting_with(source, byte);
}

// ESC [ parameters, intermediates, final byte.
int KeyDecoder::control_sequence(KeyByteSource& source) {
    constexpr int beyond_any_key = 10000; // the number stops growing here: no overflow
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
        if (part >= '0' && part <= '9' && first_parameter) {
            number = number < 0 ? 0 : number;
            number = number >= beyond_any_key ? beyond_any_key : number * 10 + (part - '0');
        } else if (part == ';') {
            first_parameter = false;
        } else if (part >= 0x40 && part <= 0x7E) {
            return part == '~' ? key_for_tilde(number) : key_for_final(part);
        } else if (part < 0x20 || part > 0x3F) {
            return keys::unknown_sequence; // not part of any sequence we know
        }
    }
}

// A well-formed UTF-8 character is its code point. Anything else, whether an overlong form,
// a surrogate, a code point above U+10FFFF or a sequence cut short, is one key without a
// meaning: decoding it anyway would let E0 81 91 pass for 'Q'.
int KeyDecoder::utf8_character(KeyByteSource& source, int lead) {
    int following = 0;
    int lowest = 0x80, highest = 0xBF; // where the second byte must lie
    if (lead >= 0xC2 && lead <= 0xDF) {
        following = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        following = 2;
        if (lead == 0xE0) lowest = 0xA0;  // shorter forms are overlong
        if (lead == 0xED) highest = 0x9F; // above are the surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        following = 3;
        if (lead == 0xF0) lowest = 0x90;
        if (lead == 0xF4) highest = 0x8F; // above is beyond U+10FFFF
    } else {
        return rest_of_ill_formed(source); // a continuation byte, or no lead at all
    }
    int code = lead & (0x3F >> following);
    for (int i = 0; i < following; ++i) {
        int byte = next(source, false);
        if (byte < 0) return keys::ill_formed; // cut short
        if ((byte & 0xC0) != 0x80) {
            pushed_back_ = byte; // not a continuation: it starts the next key
            return keys::ill_formed;
        }
        if (i == 0 && (byte < lowest || byte > highest)) return rest_of_ill_formed(source);
        code = (code << 6) | (byte & 0x3F);
    }
    return code;
}

// The continuation bytes that follow an ill-formed start belong to it: they must not come
// back as keys of their own.
int KeyDecoder::rest_of_ill_formed(KeyByteSource& source) {
    for (;;) {
        int byte = next(source, false);
        if (byte < 0) return keys::ill_formed;
        if ((byte & 0xC0) != 0x80) {
            pushed_back_ = byte;
            return keys::ill_formed;
        }
    }
}

} // namespace lumvark
