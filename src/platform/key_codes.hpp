// The codes read_key yields. A key that produces a character yields that character's code:
// an ASCII byte as typed (13 Enter, 27 Esc, 32 Space, letters by case), a UTF-8 character
// its code point. Keys that produce no character get one code each, above the last code
// point, so that none of them can be mistaken for a command key. Esc (27) is an Esc pressed
// alone: Esc with anything following it in time is an escape sequence or Alt with a key.
#pragma once

namespace lumvark::keys {

inline constexpr int none = -1; // there is no keyboard: nobody can answer a stop

inline constexpr int special = 0x110000;
inline constexpr int up = special + 1;
inline constexpr int down = special + 2;
inline constexpr int right = special + 3;
inline constexpr int left = special + 4;
inline constexpr int home = special + 5;
inline constexpr int end = special + 6;
inline constexpr int insert = special + 7;
inline constexpr int erase = special + 8; // Delete
inline constexpr int page_up = special + 9;
inline constexpr int page_down = special + 10;
inline constexpr int f1 = special + 0x11; // F1 to F12 follow one after another
inline constexpr int f12 = f1 + 11;
// Bytes that are not well-formed UTF-8: an overlong form, a surrogate, a code point above
// U+10FFFF, a sequence cut short, a byte that cannot start a character. The whole run, with
// the continuation bytes that follow it, is this one key.
inline constexpr int ill_formed = special + 0xFE;
inline constexpr int unknown_sequence = special + 0xFF; // an escape sequence not listed here

// Alt with a key arrives as Esc followed by that key: alt + the key's code, whatever the key
// (an ASCII byte, a character, a cursor key, Esc itself).
inline constexpr int alt = 0x120000;

} // namespace lumvark::keys
