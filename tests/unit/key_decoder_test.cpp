/*
 * Checks how bytes from a terminal become key codes, where the same bytes can mean different keys
 * depending on whether they arrive together. Inputs are lists of bursts, each burst being bytes
 * that came at once, and decode turns them into keys. One test compares a table of bursts with
 * exact codes; the other runs through short byte strings exhaustively and leaves the verdict to
 * broken_rule, which yields null when no rule is broken.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "key_bursts.hpp"
#include "platform/key_codes.hpp"
#include "platform/posix/key_decoder.hpp"

namespace lumvark {
namespace {

using testing::broken_rule;
using testing::decode;

std::vector<int> keys_from(const std::vector<std::string>& bursts) {
    std::vector<int> codes;
    for (const testing::DecodedKey& key : decode(bursts))
        codes.push_back(key.code);
    return codes;
}

TEST(KeyDecoder, OneKeyOneCode) {
    struct Case {
        const char* name;
        // The division matters: ESC and q in one burst are Alt-q, in two bursts they are Esc and
        // then q.
        std::vector<std::string> bursts;
        std::vector<int> codes;
    };
    // Alt adds keys::alt to the code of the key behind it, while the Ctrl in "1;5C" is dropped.
    // UTF-8 gives the code point: C3 A9 is (3 << 6) + 0x29 = 0xE9. E0 81 91 would work out as
    // 0x51, 'Q', but is longer than needed and must come out as ill_formed, or it would act as
    // that key. A broken character takes its own bytes and leaves the q behind it.
    const std::vector<Case> cases = {
        {"letters and Enter", {"q", "Q", "\r", " "}, {'q', 'Q', 13, ' '}},
        {"typed ahead in one burst", {"c q"}, {'c', ' ', 'q'}},
        {"Esc alone", {"\x1b"}, {27}},
        {"Esc, then a letter later", {"\x1b", "q"}, {27, 'q'}},
        {"Esc twice, one at a time", {"\x1b", "\x1b"}, {27, 27}},
        {"Alt-Esc: Esc twice at once", {"\x1b\x1b"}, {keys::alt + 27}},
        {"Alt-q", {"\x1bq"}, {keys::alt + 'q'}},
        {"arrows",
         {"\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D"},
         {keys::up, keys::down, keys::right, keys::left}},
        {"application arrows", {"\x1bOA", "\x1bOD"}, {keys::up, keys::left}},
        {"Ctrl-Right", {"\x1b[1;5C"}, {keys::right}},
        {"home, end",
         {"\x1b[H", "\x1b[F", "\x1b[1~", "\x1b[4~"},
         {keys::home, keys::end, keys::home, keys::end}},
        {"editing keys",
         {"\x1b[2~", "\x1b[3~", "\x1b[5~", "\x1b[6~"},
         {keys::insert, keys::erase, keys::page_up, keys::page_down}},
        {"function keys",
         {"\x1bOP", "\x1bOS", "\x1b[15~", "\x1b[17~", "\x1b[24~", "\x1b[[A"},
         {keys::f1, keys::f1 + 3, keys::f1 + 4, keys::f1 + 5, keys::f12, keys::f1}},
        {"unknown sequences",
         {"\x1b[99~", "\x1b[?1;2c", "\x1b["},
         {keys::unknown_sequence, keys::unknown_sequence, keys::unknown_sequence}},
        {"arrow followed by q", {"\x1b[Aq"}, {keys::up, 'q'}},
        {"UTF-8", {"\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80"}, {0xE9, 0x20AC, 0x1F600}},
        {"cut short, keeping the next key",
         {"\xc3q", "\xe2\x82"},
         {keys::ill_formed, 'q', keys::ill_formed}},
        {"overlong 'Q', Enter, Esc",
         {"\xe0\x81\x91", "\xe0\x80\x8d", "\xf0\x80\x80\x9b", "\xc1\x91"},
         {keys::ill_formed, keys::ill_formed, keys::ill_formed, keys::ill_formed}},
        {"surrogate, beyond U+10FFFF",
         {"\xed\xa0\x80", "\xf4\x90\x80\x81"},
         {keys::ill_formed, keys::ill_formed}},
        {"the highest and lowest of each length",
         {"\xc2\x80", "\xe0\xa0\x80", "\xed\x9f\xbf", "\xf4\x8f\xbf\xbf"},
         {0x80, 0x800, 0xD7FF, 0x10FFFF}},
        {"stray bytes, each with the continuation bytes behind it",
         {"\x80\xbf\xbf", "\xff\x80q", "\xf8\x88\x80\x80\x80"},
         {keys::ill_formed, keys::ill_formed, 'q', keys::ill_formed}},
        {"a number too large for any key",
         {"\x1b[99999999999999999999~"},
         {keys::unknown_sequence}},
        {"Alt with a character",
         {"\x1b\xc3\xa9", "\x1b\xe0\x81\x91"},
         {keys::alt + 0xE9, keys::alt + keys::ill_formed}},
        {"Alt-Up, as ESC ESC [ A", {"\x1b\x1b[A"}, {keys::alt + keys::up}},
        {"Alt-Esc, then a key of its own", {"\x1b\x1b\x1bq"}, {keys::alt + 27, keys::alt + 'q'}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keys_from(c.bursts), c.codes) << c.name;
}

// Every string of two bytes, and of three after Esc or a lead byte whose second byte is
// restricted, sent at once and byte by byte: each byte is taken once, and nothing but its
// own key selects an action.
TEST(KeyDecoder, NoKeyActsButTheKeyItself) {
    // Reports the first broken input with its bytes in decimal; the false result lets the loops
    // stop there instead of adding thousands of failures.
    auto check = [](const std::vector<std::string>& bursts) {
        const char* broken = broken_rule(bursts, decode(bursts));
        if (broken == nullptr) return true;
        std::string shown;
        for (const std::string& burst : bursts)
            for (unsigned char byte : burst)
                shown += std::to_string(byte) + " ";
        ADD_FAILURE() << broken << ": " << shown;
        return false;
    };
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            // Braces make a string of these two characters; parentheses would make one of a copies
            // of b.
            const std::string two{static_cast<char>(a), static_cast<char>(b)};
            // The same pair in one burst and in two, since a pause after the first byte can change
            // its meaning.
            if (!check({two}) || !check({two.substr(0, 1), two.substr(1)})) return;
            // Third bytes are tried just after Esc and the four lead bytes that narrow the second:
            // E0 needs A0 to BF, ED 80 to 9F, F0 90 to BF and F4 80 to 8F. Trying them after all
            // 256 would take over 16 million strings.
            if (a != 0x1b && a != 0xe0 && a != 0xed && a != 0xf0 && a != 0xf4) continue;
            for (int c = 0; c < 256; ++c)
                if (!check({two + static_cast<char>(c)})) return;
        }
    }
}

} // namespace
} // namespace lumvark
