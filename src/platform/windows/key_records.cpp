#include "platform/windows/key_records.hpp"

#include <windows.h>

#include "platform/key_codes.hpp"

namespace lumvark {

namespace {

constexpr int no_key = -2;
constexpr int escape = 27;
constexpr std::uint32_t alt_keys = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED;
constexpr std::uint32_t ctrl_keys = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;

struct KeyWithoutCharacter {
    std::uint16_t virtual_key;
    int code;
};

// Keys that give no character, and the codes a terminal's escape sequences give them.
constexpr KeyWithoutCharacter keys_without_character[] = {
    {VK_ESCAPE, escape}, // some consoles give Esc no character of its own
    {VK_UP, keys::up},          {VK_DOWN, keys::down},    {VK_RIGHT, keys::right},
    {VK_LEFT, keys::left},      {VK_HOME, keys::home},    {VK_END, keys::end},
    {VK_INSERT, keys::insert},  {VK_DELETE, keys::erase}, {VK_PRIOR, keys::page_up},
    {VK_NEXT, keys::page_down},
};

// Alt alone, not as AltGr: AltGr reaches the console as Ctrl with the right Alt, and gives
// the layout's characters, which are keys of their own.
bool alt_alone(std::uint32_t modifiers) {
    return (modifiers & alt_keys) != 0 && (modifiers & ctrl_keys) == 0;
}

bool high_surrogate(int code) {
    return code >= 0xD800 && code <= 0xDBFF;
}
bool low_surrogate(int code) {
    return code >= 0xDC00 && code <= 0xDFFF;
}

int key_without_character(std::uint16_t virtual_key) {
    if (virtual_key >= VK_F1 && virtual_key <= VK_F12) return keys::f1 + (virtual_key - VK_F1);
    // A terminal sends escape sequences for these too, but none of ours.
    if (virtual_key >= VK_F13 && virtual_key <= VK_F24) return keys::unknown_sequence;
    for (const KeyWithoutCharacter& key : keys_without_character)
        if (key.virtual_key == virtual_key) return key.code;
    // Modifier and lock keys alone, dead keys awaiting their letter, Pause, the menu key:
    // keys a terminal sends nothing for.
    return no_key;
}

// The key a record gives, before Alt is taken into account, or no_key.
int unmodified_code(const KeyRecord& record) {
    if (!record.down) {
        // A character typed as Alt and its number on the keypad arrives as Alt is let go.
        return record.virtual_key == VK_MENU && record.character != 0 ? record.character : no_key;
    }
    // The digits of such a number are no keys of their own.
    if (alt_alone(record.modifiers) && record.virtual_key >= VK_NUMPAD0 &&
        record.virtual_key <= VK_NUMPAD9)
        return no_key;
    if (record.character != 0) return record.character;
    return key_without_character(record.virtual_key);
}

} // namespace

bool KeyRecordDecoder::gives_key(const KeyRecord& record) {
    return unmodified_code(record) != no_key;
}

void KeyRecordDecoder::take(const KeyRecord& record) {
    int code = unmodified_code(record);
    if (code == no_key) return;
    if (high_surrogate(code)) {
        if (high_surrogate_ != 0) lone_surrogate_ = true;
        high_surrogate_ = static_cast<char16_t>(code);
        return;
    }
    if (low_surrogate(code)) {
        code = high_surrogate_ != 0 ? 0x10000 + ((high_surrogate_ - 0xD800) << 10) + (code - 0xDC00)
                                    : keys::ill_formed;
    } else if (high_surrogate_ != 0) {
        lone_surrogate_ = true; // half a character is a key without a meaning, as on a terminal
    }
    high_surrogate_ = 0;
    key_ = record.down && alt_alone(record.modifiers) ? keys::alt + code : code;
    repeats_ = record.repeat > 0 ? record.repeat : 1; // a key held down, repeated
}

int KeyRecordDecoder::next_key() {
    if (lone_surrogate_) {
        lone_surrogate_ = false;
        return keys::ill_formed;
    }
    if (repeats_ == 0) return keys::none;
    --repeats_;
    return key_;
}

} // namespace lumvark
