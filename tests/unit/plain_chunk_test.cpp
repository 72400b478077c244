// The one-pass cut of plain UTF-8 lines, in every block width this build has: whichever the
// processor here makes the program use, the others must agree with the careful cut too.
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "console/plain_utf8_chunk.hpp"
#include "console/utf8_text.hpp"

namespace lumvark {
namespace {

#if defined(__SSE2__)
TEST(PlainUtf8Chunks, EveryBlockWidthTakesWhatTheCarefulCutTakes) {
    std::vector<std::pair<const char*, PlainChunkCopy>> ways = {
        {"16-byte blocks", copy_plain_chunk_sse2}};
#if defined(LUMVARK_AVX2_BLOCKS)
    if (__builtin_cpu_supports("avx2")) ways.push_back({"32-byte blocks", copy_plain_chunk_avx2});
#endif
    // A Cyrillic letter taken with care makes its leads the plain run (the blocks read past
    // the bytes there).
    const char letter[32] = "\xD1\x8F";
    char scratch[32];
    copy_utf8_units(scratch, letter, 2, true, sizeof scratch, 80);

    // Mostly plain units, and now and then one that is not: another script, a combining
    // mark, a stray continuation byte, a lead alone, a wide character.
    const std::vector<std::string> plain = {"a", " ", "\t", "\xD1\x8F", "\xD0\xB1", "\xD0\x80"};
    const std::vector<std::string> other = {"\xC3\xA9", "\xCC\x81",     "\x80",
                                            "\xD1",     "\xE5\xAE\x89", "\xFF"};
    std::mt19937 random(20261215);
    int taken = 0;
    for (int round = 0; round < 4000; ++round) {
        // Now and then a stray continuation byte first, where no lead is before it.
        const bool stray_first = random() % 16 == 0;
        std::string text = stray_first ? "\xBF" : "";
        const std::size_t size = 1 + random() % 400;
        const bool all_plain = !stray_first && random() % 2 == 0;
        while (text.size() < size) {
            const unsigned pick = random() % 100;
            if (pick < 3)
                text += '\n';
            else if (pick < 5 && !all_plain)
                text += other[random() % other.size()];
            else
                text += plain[random() % plain.size()];
        }
        const std::size_t available = 1 + random() % text.size();
        std::size_t ascii = 0;
        while (ascii + 1 < available && ascii < 80 &&
               static_cast<unsigned char>(text[ascii]) < 0x80 && text[ascii] != '\n')
            ++ascii;
        // What lies past the bytes there is anything, line feeds included.
        std::string from = text.substr(0, available);
        for (int i = 0; i < 64; ++i)
            from += static_cast<char>(random() % 4 == 0 ? '\n' : random() % 256);

        char careful[400];
        const Utf8Cut cut = copy_utf8_units(careful, from.data(), available, false, 320, 80);
        const bool line_there = text.find('\n') < available;
        for (const auto& [name, copy_plain] : ways) {
            char quick[400];
            std::memcpy(quick, from.data(), ascii);
            const std::size_t length = copy_plain(quick, from.data(), ascii, available, 80);
            if (length == 0) {
                EXPECT_FALSE(all_plain && line_there && cut.complete)
                    << name << ", round " << round << ": a plain line left to the careful cut";
                continue;
            }
            ++taken;
            ASSERT_TRUE(cut.complete) << name << ", round " << round;
            ASSERT_EQ(length, cut.bytes) << name << ", round " << round;
            ASSERT_EQ(std::string(quick, length), std::string(careful, length))
                << name << ", round " << round;
        }
    }
    EXPECT_GT(taken, 1000);
}
#endif

} // namespace
} // namespace lumvark
