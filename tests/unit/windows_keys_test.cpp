/*
 * Feeds hand-built key records to a KeyRecordDecoder and compares the key codes that come out with
 * those expected. Both tests go through keys_of, which takes one record at a time and empties the
 * decoder before the next, checking on the way that gives_key foretold the outcome. The first test
 * runs a table of typing situations; the second sweeps virtual keys and modifiers without a
 * character, to show that the keys with an action cannot come from anywhere else.
 */
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>
#include <windows.h>

#include "platform/key_codes.hpp"
#include "platform/windows/key_records.hpp"

namespace lumvark {
namespace {

KeyRecord down(std::uint16_t virtual_key, char16_t character = 0, std::uint32_t modifiers = 0) {
    // The 1 is the repeat count; a held key is written out in full in the table, with 3 there. A
    // character of 0 means that the record carries none.
    return {true, 1, virtual_key, character, modifiers};
}
KeyRecord up(std::uint16_t virtual_key, char16_t character = 0, std::uint32_t modifiers = 0) {
    return {false, 1, virtual_key, character, modifiers};
}

bool high_surrogate(char16_t character) {
    return character >= 0xD800 && character <= 0xDBFF;
}

// The keys the records give, one after another. Whether a record gives a key must be told
// alike before it is read (a drain looks ahead for a key that stops it).
std::vector<int> keys_of(const std::vector<KeyRecord>& records) {
    // One decoder serves the whole list, because a key may need several records, such as the two
    // halves of a character beyond U+FFFF.
    KeyRecordDecoder decoder;
    std::vector<int> keys;
    for (const KeyRecord& record : records) {
        decoder.take(record);
        bool gave = false;
        // The step after each round sets gave, so it turns true only once a key has been stored,
        // and one record may yield several.
        for (int key; (key = decoder.next_key()) != keys::none; gave = true)
            keys.push_back(key);
        // A first half is left out of the check because its outcome depends on the records around
        // it: alone it gives nothing yet, but after another first half it gives ill_formed for the
        // earlier one.
        if (!high_surrogate(record.character)) {
            EXPECT_EQ(KeyRecordDecoder::gives_key(record), gave) << record.virtual_key;
        }
    }
    return keys;
}

constexpr std::uint32_t left_alt = LEFT_ALT_PRESSED;
// AltGr shows as right Alt with left Ctrl, and this pair must not count as Alt: '@' typed with it
// stays '@', while 'q' with left_alt becomes keys::alt + 'q'.
constexpr std::uint32_t alt_gr = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;

TEST(WindowsKeys, OneKeyOneCodeAsOnATerminal) {
    struct Case {
        const char* name;
        std::vector<KeyRecord> records;
        std::vector<int> codes;
    };
    // The codes are compared in order and number, so an extra key fails a case too. Numpad 2, 3, 3
    // spell 233, which is 0xE9, and the character arrives only with the release of Alt. The halves
    // D83D and DE00 join as 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, and the key-up between them
    // must not part them.
    const std::vector<Case> cases = {
        {"letters, Enter, Space",
         {down('Q', 'q'), down('Q', 'Q', SHIFT_PRESSED), down(VK_RETURN, 13), down(VK_SPACE, ' ')},
         {'q', 'Q', 13, ' '}},
        {"key-up records", {up('Q', 'q'), up(VK_RETURN, 13)}, {}},
        {"modifier and lock keys alone",
         {down(VK_SHIFT), down(VK_CONTROL), down(VK_MENU), down(VK_CAPITAL), down(VK_LWIN)},
         {}},
        {"Esc with its character and without (wine)",
         {down(VK_ESCAPE, 27), down(VK_ESCAPE)},
         {27, 27}},
        {"Backspace", {down(VK_BACK, 8)}, {8}},
        {"cursor keys",
         {down(VK_UP), down(VK_DOWN), down(VK_RIGHT), down(VK_LEFT)},
         {keys::up, keys::down, keys::right, keys::left}},
        {"editing keys",
         {down(VK_HOME), down(VK_END), down(VK_INSERT), down(VK_DELETE), down(VK_PRIOR),
          down(VK_NEXT)},
         {keys::home, keys::end, keys::insert, keys::erase, keys::page_up, keys::page_down}},
        {"function keys",
         {down(VK_F1), down(VK_F5), down(VK_F12), down(VK_F13), down(VK_F24)},
         {keys::f1, keys::f1 + 4, keys::f12, keys::unknown_sequence, keys::unknown_sequence}},
        {"keys a terminal sends nothing for", {down(VK_PAUSE), down(VK_APPS)}, {}},
        {"Shift and Ctrl with a cursor key",
         {down(VK_UP, 0, SHIFT_PRESSED), down(VK_RIGHT, 0, LEFT_CTRL_PRESSED)},
         {keys::up, keys::right}},
        {"characters", {down(0, u'é'), down('E', u'€', alt_gr)}, {0xE9, 0x20AC}},
        {"Ctrl with a letter", {down('Q', 17, LEFT_CTRL_PRESSED)}, {17}},
        {"a dead key, then its letter", {down(VK_OEM_7), up(VK_OEM_7), down('E', u'é')}, {0xE9}},
        {"Alt with a key",
         {down('Q', 'q', left_alt), down(VK_UP, 0, left_alt),
          down(VK_ESCAPE, 27, RIGHT_ALT_PRESSED)},
         {keys::alt + 'q', keys::alt + keys::up, keys::alt + 27}},
        {"AltGr's characters are keys of their own", {down('Q', '@', alt_gr)}, {'@'}},
        {"a character typed as Alt and its number",
         {down(VK_MENU, 0, left_alt), down(VK_NUMPAD2, 0, left_alt), up(VK_NUMPAD2, 0, left_alt),
          down(VK_NUMPAD3, 0, left_alt), up(VK_NUMPAD3, 0, left_alt), down(VK_NUMPAD3, 0, left_alt),
          up(VK_NUMPAD3, 0, left_alt), up(VK_MENU, u'é')},
         {0xE9}},
        {"a key held down", {{true, 3, 'X', 'x', 0}}, {'x', 'x', 'x'}},
        {"beyond U+FFFF, in two records",
         {down(0, 0xD83D), up(0, 0xD83D), down(0, 0xDE00), up(0, 0xDE00)},
         {0x1F600}},
        {"Alt with a character beyond U+FFFF",
         {down(0, 0xD83D, left_alt), down(0, 0xDE00, left_alt)},
         {keys::alt + 0x1F600}},
        {"half a character, each half a key of its own",
         {down(0, 0xD83D), down('Q', 'q'), down(0, 0xDE00)},
         {keys::ill_formed, 'q', keys::ill_formed}},
        {"two first halves",
         {down(0, 0xD83D), down(0, 0xD83D), down(0, 0xDE00)},
         {keys::ill_formed, 0x1F600}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keys_of(c.records), c.codes) << c.name;
}

// The keys that act at a stop, and the one virtual key each may come from when the record
// carries no character: Esc alone, whose character some consoles leave out.
TEST(WindowsKeys, NoActionFromAnyOtherKey) {
    const int actions[] = {13, 27, ' ', 'P', 'p', 'C', 'c', 'N', 'n', 'Q', 'q'};
    const std::uint32_t modifier_sets[] = {0,        SHIFT_PRESSED, LEFT_CTRL_PRESSED,
                                           left_alt, alt_gr,        ENHANCED_KEY};
    for (int virtual_key = 0; virtual_key < 256; ++virtual_key) {
        for (std::uint32_t modifiers : modifier_sets) {
            std::vector<int> keys =
                keys_of({down(static_cast<std::uint16_t>(virtual_key), 0, modifiers)});
            for (int action : actions) {
                // This only excuses Esc from the check and does not demand a 27. With left_alt
                // there is no excuse, since the code must then be keys::alt + 27 and not plain 27.
                bool own_key = action == 27 && virtual_key == VK_ESCAPE && modifiers != left_alt;
                if (!own_key) {
                    EXPECT_EQ(std::count(keys.begin(), keys.end(), action), 0)
                        << "virtual key " << virtual_key << ", modifiers " << modifiers;
                }
            }
        }
    }
    for (int action : actions) {
        // The virtual key stays 'Q' while the character changes, so the code has to follow the
        // character, with keys::alt added.
        std::vector<int> keys = keys_of({down('Q', static_cast<char16_t>(action), left_alt)});
        EXPECT_EQ(keys, std::vector<int>{keys::alt + action}) << "Alt with " << action;
    }
}

} // namespace
} // namespace lumvark
