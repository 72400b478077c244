// Chunks of UTF-8 text: at most 80 columns, characters never cut, however the reads fall.
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "chunk_reference.hpp"
#include "console/console_streams.hpp"
#include "scripted_platform.hpp"

namespace lumvark {
namespace {

using testing::data;
using testing::ScriptedPlatform;

std::vector<std::string> chunks_of(ConsoleStreams& console, std::ptrdiff_t capacity) {
    std::vector<std::string> chunks;
    std::vector<char> line(static_cast<std::size_t>(capacity), 'X');
    for (;;) {
        std::ptrdiff_t count = console.read_text_line(line.data(), capacity);
        if (count == end_of_input) return chunks;
        EXPECT_EQ(line[static_cast<std::size_t>(count)], '\0');
        chunks.emplace_back(line.data(), static_cast<std::size_t>(count));
    }
}

// Delivers `input` in reads of the sizes given in turn (0: all in one read).
std::vector<std::string> read_in_pieces(const std::string& input, std::vector<std::size_t> pieces,
                                        std::ptrdiff_t capacity = line_buffer_size,
                                        TextConventions text = lf_utf8_text) {
    ScriptedPlatform platform;
    for (std::size_t at = 0, i = 0; at < input.size(); ++i) {
        std::size_t piece = pieces[i % pieces.size()];
        if (piece == 0) piece = input.size();
        platform.reads.push_back(data(input.substr(at, piece)));
        at += piece;
    }
    ConsoleStreams console(platform, text);
    return chunks_of(console, capacity);
}

std::string repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

const std::string e_acute = "\xC3\xA9";        // U+00E9, 1 column
const std::string ya = "\xD1\x8F";             // U+044F, 1 column
const std::string cjk = "\xE5\xAE\x89";        // U+5B89, 2 columns
const std::string acute = "\xCC\x81";          // U+0301 combining, 0 columns
const std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600, 2 columns
const std::string gothic = "\xF0\x90\x8D\x88"; // U+10348, 1 column
const std::string c1_control = "\xC2\x85";     // U+0085, counted 1 like C0 controls
const std::string zero_width = "\xE2\x80\x8B"; // U+200B, 0 columns

struct ChunkCase {
    std::string name;
    std::string input;
    std::vector<std::string> chunks;
};

TEST(Utf8Chunks, EightyColumnsWithoutCuttingACharacterHoweverTheReadsFall) {
    const std::string a78(78, 'a'), a79(79, 'a'), a80(80, 'a');
    std::vector<ChunkCase> cases = {
        {"80 ASCII and LF", a80 + "\n", {a80, "\n"}},
        {"79 ASCII, e acute and LF: 80 columns in 81 bytes",
         a79 + e_acute + "\n",
         {a79 + e_acute, "\n"}},
        {"80 Cyrillic letters and LF", repeat(ya, 80) + "\n", {repeat(ya, 80), "\n"}},
        {"80 columns of letters and blanks, and LF",
         repeat(ya + " ", 40) + "\n",
         {repeat(ya + " ", 40), "\n"}},
        {"40 CJK: 80 columns, then LF", repeat(cjk, 40) + "\n", {repeat(cjk, 40), "\n"}},
        {"41 CJK", repeat(cjk, 41) + "\n", {repeat(cjk, 40), cjk + "\n"}},
        {"a wide character at column 80 starts the next chunk",
         a79 + cjk + "\n",
         {a79, cjk + "\n"}},
        {"an emoji at column 80 too", a79 + emoji + "x\n", {a79, emoji + "x\n"}},
        {"e and a combining acute at column 80 stay together",
         a79 + "e" + acute + "x\n",
         {a79 + "e" + acute, "x\n"}},
        {"a zero-width character after 80 columns joins them",
         a80 + zero_width + "\n",
         {a80 + zero_width, "\n"}},
        {"a narrow four-byte character", a79 + gothic + "x\n", {a79 + gothic, "x\n"}},
        {"a C1 control counts 1", a79 + c1_control + "x\n", {a79 + c1_control, "x\n"}},
        {"400 combining marks: chunks end where the buffer is full",
         std::string("e") + repeat(acute, 400) + "\n",
         {std::string("e") + repeat(acute, 159), repeat(acute, 160), repeat(acute, 81) + "\n"}},
        {"a character across the end of the 5120-byte buffer",
         repeat(std::string(79, 'b') + "\n", 63) + a79 + e_acute + "\n",
         {}},
        {"a truncated character at the very end counts its bytes", "ab\xE5\xAE", {"ab\xE5\xAE"}},
        {"a truncated character before a valid one",
         a78 + "\xE5" + e_acute + "x\n",
         {a78 + "\xE5" + e_acute, "x\n"}},
    };
    // Each byte that starts no valid character counts 1 on its own: placed so that the chunk
    // is full exactly when each of them counts 1, a following 'b' starts the next chunk.
    const std::vector<std::pair<std::string, std::string>> ill_formed = {
        {"stray continuation bytes", "\x80\xBF"},
        {"0xC0 and 0xC1 (overlong forms)", "\xC0\xAF\xC1\xBF"},
        {"0xF5 to 0xFF", "\xF5\xF8\xFE\xFF"},
        {"a lead without its continuation", "\xE5\xAE"},
        {"an overlong three-byte form", "\xE0\x80\xAF"},
        {"a surrogate", "\xED\xA0\x80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80"},
        {"a four-byte lead followed by ASCII", "\xF0"
                                               "a"},
    };
    for (const auto& [kind, bytes] : ill_formed) {
        const std::string head = std::string(80 - bytes.size(), 'a') + bytes;
        cases.push_back({kind, head + "b\n", {head, "b\n"}});
    }
    for (ChunkCase& c : cases) {
        if (c.chunks.empty()) {
            for (int i = 0; i < 63; ++i)
                c.chunks.push_back(std::string(79, 'b') + "\n");
            c.chunks.push_back(a79 + e_acute);
            c.chunks.push_back("\n");
        }
        for (std::size_t piece : {0, 1, 2, 3, 5, 79, 80, 81, 161}) {
            EXPECT_EQ(read_in_pieces(c.input, {piece}), c.chunks)
                << c.name << ", reads of " << piece;
        }
        // A few bytes first, then the rest of the row in one read.
        for (std::size_t first : {4, 9}) {
            EXPECT_EQ(read_in_pieces(c.input, {first, 0}), c.chunks)
                << c.name << ", a first read of " << first;
        }
    }
}

TEST(Utf8Chunks, TheCodePageBuildCountsBytes) {
    const std::string line = repeat(ya, 50) + "\n"; // 100 bytes
    for (std::size_t piece : {0, 1, 7}) {
        EXPECT_EQ(read_in_pieces(line, {piece}, line_buffer_size,
                                 {LineEnds::lf, Characters::single_byte}),
                  (std::vector<std::string>{line.substr(0, 80), line.substr(80)}))
            << "reads of " << piece;
    }
}

// Random mixes of every kind of unit, read in random pieces into buffers of random sizes.
TEST(Utf8Chunks, RandomTextKeepsEveryByteAndFillsEachChunkAsFarAsTheRulesAllow) {
    const std::vector<std::string> kinds = {
        "a",           "Z",        " ",        "\t",       "\n",           std::string(1, '\0'),
        e_acute,       ya,         acute,      cjk,        emoji,          gothic,
        c1_control,    zero_width, "\x80",     "\xBF",     "\xC0",         "\xC1",
        "\xF5",        "\xFF",     "\xE5\xAE", "\xF0\x9F", "\xED\xA0\x80", "\xF4\x90\x80\x80",
        "\xE0\x80\xAF"};
    std::mt19937 random(20261214);
    for (int round = 0; round < 300; ++round) {
        std::string input;
        const std::size_t target = random() % 3000;
        const bool long_lines = random() % 2 == 0;
        while (input.size() < target) {
            const std::string& kind = kinds[random() % kinds.size()];
            if (kind == "\n" && long_lines && random() % 8 != 0) continue;
            input += kind;
        }
        std::vector<std::size_t> pieces;
        for (int i = 0; i < 16; ++i)
            pieces.push_back(1 + random() % (random() % 2 == 0 ? 8 : 700));
        const std::ptrdiff_t capacity =
            random() % 2 == 0 ? line_buffer_size : static_cast<std::ptrdiff_t>(2 + random() % 400);
        const std::vector<std::string> chunks = read_in_pieces(input, pieces, capacity);

        std::string joined;
        for (const std::string& chunk : chunks)
            joined += chunk;
        ASSERT_EQ(joined, input) << "round " << round;
        // Units are whole characters or lone bytes: a chunk that ends inside one cut it.
        const auto units = testing::units_of(input, Characters::utf8);
        std::size_t at = 0, unit = 0;
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            const std::string& chunk = chunks[i];
            ASSERT_FALSE(chunk.empty()) << "round " << round;
            ASSERT_LE(chunk.size(), static_cast<std::size_t>(capacity - 1));
            int columns = 0;
            std::size_t end = at + chunk.size(), bytes = at;
            while (bytes < end) {
                columns += units[unit].width;
                bytes += units[unit++].length;
            }
            const bool split = bytes != end;
            ASSERT_TRUE(!split || units[unit - 1].length > static_cast<std::size_t>(capacity - 1))
                << "round " << round << ": chunk " << i << " cuts a character";
            if (split) { // such a character goes a byte at a time: the rest are lone bytes
                at = end;
                break;
            }
            ASSERT_LE(columns, chunk_columns) << "round " << round << ", chunk " << i;
            const std::size_t line_feed = chunk.find('\n');
            ASSERT_TRUE(line_feed == std::string::npos || line_feed + 1 == chunk.size())
                << "round " << round << ": a chunk ends at its first LF";
            if (line_feed == std::string::npos && i + 1 < chunks.size()) {
                const auto& next = units[unit];
                ASSERT_TRUE(columns + next.width > chunk_columns ||
                            chunk.size() + next.length > static_cast<std::size_t>(capacity - 1))
                    << "round " << round << ": chunk " << i << " could have held the next unit";
            }
            at = end;
        }
        EXPECT_EQ(chunks, testing::reference_chunks(input, static_cast<std::size_t>(capacity - 1),
                                                    Characters::utf8))
            << "round " << round;
    }
}

} // namespace
} // namespace lumvark
