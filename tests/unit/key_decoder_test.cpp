#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "console/key_codes.hpp"
#include "console/key_decoder.hpp"

namespace lumvark {
namespace {

// Bytes in bursts, as a terminal sends them: within a burst every byte is there at once;
// between bursts a short wait finds nothing.
class Bursts final : public KeyByteSource {
  public:
    explicit Bursts(std::vector<std::string> bursts) : bursts_(std::move(bursts)) {}

    int next_byte(bool wait) override {
        if (at_ == bursts_[burst_].size()) {
            if (!wait || burst_ + 1 == bursts_.size()) return -1;
            ++burst_;
            at_ = 0;
        }
        return static_cast<unsigned char>(bursts_[burst_][at_++]);
    }

  private:
    std::vector<std::string> bursts_;
    std::size_t burst_ = 0;
    std::size_t at_ = 0;
};

std::vector<int> keys_from(std::vector<std::string> bursts) {
    bursts.insert(bursts.begin(), "");
    Bursts source(std::move(bursts));
    KeyDecoder decoder;
    std::vector<int> codes;
    for (int code; (code = decoder.read_key(source)) != keys::none;)
        codes.push_back(code);
    return codes;
}

TEST(KeyDecoder, OneKeyOneCode) {
    struct Case {
        const char* name;
        std::vector<std::string> bursts;
        std::vector<int> codes;
    };
    const std::vector<Case> cases = {
        {"letters and Enter", {"q", "Q", "\r", " "}, {'q', 'Q', 13, ' '}},
        {"typed ahead in one burst", {"c q"}, {'c', ' ', 'q'}},
        {"Esc alone", {"\x1b"}, {27}},
        {"Esc, then a letter later", {"\x1b", "q"}, {27, 'q'}},
        {"Esc twice", {"\x1b\x1b"}, {27, 27}},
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
        {"broken UTF-8 keeps the next key", {"\xc3q"}, {0xC3, 'q'}},
        {"stray bytes", {"\x80\xff"}, {0x80, 0xFF}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keys_from(c.bursts), c.codes) << c.name;
}

TEST(KeyDecoder, NoCodeOfASpecialKeyCanSelectAnAction) {
    for (int code : {keys::up, keys::f12, keys::unknown_sequence, keys::alt + 'q', keys::none}) {
        EXPECT_TRUE(code < 13 || code > 122) << code;
    }
}

} // namespace
} // namespace lumvark
