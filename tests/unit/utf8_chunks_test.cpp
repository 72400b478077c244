// Chunks of UTF-8 text as a terminal shows it: at most 80 columns, characters and escape
// sequences never cut, tabs to their stops, a full row taking its line feed, however the
// reads fall.
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "chunk_reference.hpp"
#include "console/console_streams.hpp"
#include "scripted_platform.hpp"
#include "stream_chunks.hpp"

namespace lumvark {
namespace {

using testing::chunks_of;
using testing::script_input;
using testing::ScriptedPlatform;

// Plays the input through a scripted platform and a fresh ConsoleStreams, then collects what
// chunks_of yields. The pieces set the sizes of the reads and must not change the result. One byte
// of capacity is not for text, which is why the random test hands its reference capacity - 1.
std::vector<std::string> read_in_pieces(const std::string& input, std::vector<std::size_t> pieces,
                                        std::ptrdiff_t capacity = line_buffer_size,
                                        TextConventions text = lf_utf8_text) {
    ScriptedPlatform platform;
    script_input(platform, input, pieces);
    ConsoleStreams console(platform, text);
    return chunks_of(console, capacity);
}

std::string repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// Spelled out in bytes, because the expected chunks turn on the gap between bytes and columns:
// this one is 2 bytes for 1 column, cjk 3 bytes for 2, acute 2 bytes for none.
const std::string e_acute = "\xC3\xA9";        // U+00E9, 1 column
const std::string ya = "\xD1\x8F";             // U+044F, 1 column
const std::string cjk = "\xE5\xAE\x89";        // U+5B89, 2 columns
const std::string acute = "\xCC\x81";          // U+0301 combining, 0 columns
const std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600, 2 columns
const std::string gothic = "\xF0\x90\x8D\x88"; // U+10348, 1 column
const std::string c1_control = "\xC2\x85";     // U+0085, counted 1 like C0 controls
const std::string zero_width = "\xE2\x80\x8B"; // U+200B, 0 columns
const std::string red = "\x1b[01;31m\x1b[K";   // as grep --color=always colours a match
const std::string plain = "\x1b[m\x1b[K";
const std::string link_start = "\x1b]8;;https://lumvark.test/a\x1b\\";
const std::string link_end = "\x1b]8;;\x07";

// The chunks joined together give the input back, since cutting neither drops nor changes a byte.
// An empty list is a placeholder that characters_and_rows fills in before it returns.
struct ChunkCase {
    std::string name;
    std::string input;
    std::vector<std::string> chunks;
};

std::vector<ChunkCase> characters_and_rows() {
    const std::string a78(78, 'a'), a79(79, 'a'), a80(80, 'a');
    // A chunk closes after an LF, before a character that would pass column 80, or where the
    // buffer has no room for the next one. So 79 letters and a CJK character are cut at 79, as 79
    // + 2 = 81, while a zero-width character or an LF still joins a full row. With 2300 marks the
    // columns stay at 1 and the bytes decide: 1 + 2 * 2208 = 4417 go in the first chunk.
    std::vector<ChunkCase> cases = {
        {"80 ASCII and LF: one row", a80 + "\n", {a80 + "\n"}},
        {"79 ASCII, e acute and LF: 80 columns in 81 bytes",
         a79 + e_acute + "\n",
         {a79 + e_acute + "\n"}},
        {"80 Cyrillic letters and LF", repeat(ya, 80) + "\n", {repeat(ya, 80) + "\n"}},
        {"81 Cyrillic letters", repeat(ya, 81) + "\n", {repeat(ya, 80), ya + "\n"}},
        {"40 CJK: 80 columns and the LF", repeat(cjk, 40) + "\n", {repeat(cjk, 40) + "\n"}},
        {"41 CJK", repeat(cjk, 41) + "\n", {repeat(cjk, 40), cjk + "\n"}},
        {"a wide character at column 80 starts the next chunk",
         a79 + cjk + "\n",
         {a79, cjk + "\n"}},
        {"an emoji at column 80 too", a79 + emoji + "x\n", {a79, emoji + "x\n"}},
        {"e and a combining acute at column 80 stay together",
         a79 + "e" + acute + "x\n",
         {a79 + "e" + acute, "x\n"}},
        {"a zero-width character after 80 columns joins them, and the LF too",
         a80 + zero_width + "\n",
         {a80 + zero_width + "\n"}},
        {"a narrow four-byte character", a79 + gothic + "x\n", {a79 + gothic, "x\n"}},
        {"a C1 control counts 1", a79 + c1_control + "x\n", {a79 + c1_control, "x\n"}},
        {"2300 combining marks: a chunk ends where the buffer is full",
         std::string("e") + repeat(acute, 2300) + "\n",
         {std::string("e") + repeat(acute, 2208), repeat(acute, 92) + "\n"}},
        {"a character across the end of the 5120-byte buffer",
         repeat(std::string(79, 'b') + "\n", 63) + a79 + e_acute + "\n",
         {}},
        {"a truncated character at the very end counts its bytes", "ab\xE5\xAE", {"ab\xE5\xAE"}},
        {"a truncated character before a valid one",
         a78 + "\xE5" + e_acute + "x\n",
         {a78 + "\xE5" + e_acute, "x\n"}},
    };
    for (ChunkCase& c : cases) {
        // Just the case with the 5120-byte buffer leaves its chunks empty; a new case left empty
        // would be given the same ones.
        if (!c.chunks.empty()) continue;
        // The 63 rows make 63 * 80 = 5040 bytes and the 79 letters bring that to 5119, so the
        // first byte of e acute is the 5120th and its second lies beyond.
        for (int i = 0; i < 63; ++i)
            c.chunks.push_back(std::string(79, 'b') + "\n");
        c.chunks.push_back(a79 + e_acute + "\n");
    }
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
        // For the four bytes F4 90 80 80 this is 76 letters and 4 columns, 80 in all, so b goes to
        // the next chunk; counted as one character they would leave room for it. The bytes must
        // number at most 80, or the subtraction wraps round.
        const std::string head = std::string(80 - bytes.size(), 'a') + bytes;
        cases.push_back({kind, head + "b\n", {head, "b\n"}});
    }
    return cases;
}

std::vector<ChunkCase> tabs_and_sequences() {
    const std::string a79(79, 'a'), a80(80, 'a');
    // 5 + 4500 + 1 = 4506 bytes, more than a chunk can hold, so it cannot be kept whole as a
    // sequence. The address of 4000 letters below makes 4006 bytes and does fit.
    const std::string osc_too_long = "\x1b]8;;" + std::string(4500, 'u') + "\x07";
    std::vector<std::string> osc_rows; // counted byte by byte: rows of 80
    // 56 full rows take 4480 bytes and the last row the remaining 26, which the LF then joins.
    for (std::size_t at = 0; at < osc_too_long.size(); at += 80)
        osc_rows.push_back(osc_too_long.substr(at, 80));
    osc_rows.back() += "\n";
    // With link_start's 29 bytes this would come to 4430, too many for one chunk, so it is bytes
    // and not columns that send the link to the next.
    const std::string marks = "e" + repeat(acute, 2200); // one column in 4401 bytes
    // A complete sequence counts 0 columns, but one that breaks off counts 1 for each of its
    // bytes: ESC [ 01 takes 3 and leaves 77 for the x's. A tab's width depends on where it starts:
    // 7 columns after 73, 1 after 79. The literal for ESC 7 is split in two because the 7 would
    // otherwise be read as part of the hex escape.
    return {
        {"a tab goes to the next multiple of 8",
         "ab\tc" + repeat("x", 71) + "\n",
         {"ab\tc" + repeat("x", 71) + "\n"}}, // 8 + 1 + 71 = 80 columns
        {"ten tabs fill the row", repeat("\t", 10) + "\n", {repeat("\t", 10) + "\n"}},
        {"an eleventh tab at column 80 starts the next chunk",
         repeat("\t", 11) + "x\n",
         {repeat("\t", 10), "\tx\n"}},
        {"a tab at column 79 reaches 80", a79 + "\tx\n", {a79 + "\t", "x\n"}},
        {"a tab after 73 columns reaches 80",
         std::string(73, 'a') + "\t" + repeat("b", 8),
         {std::string(73, 'a') + "\t", repeat("b", 8)}},
        {"colour codes take no column",
         red + "e" + plain + std::string(79, 'x') + "\n",
         {red + "e" + plain + std::string(79, 'x') + "\n"}},
        {"a sequence after a full row joins it, and the LF after it",
         a80 + plain + "\n",
         {a80 + plain + "\n"}},
        {"a sequence after a full row joins it, a letter does not",
         a80 + plain + "x\n",
         {a80 + plain, "x\n"}},
        {"a hyperlink takes the columns of its text",
         link_start + "link" + link_end + std::string(76, 'x') + "\n",
         {link_start + "link" + link_end + std::string(76, 'x') + "\n"}},
        {"ESC 7 and ESC ( B",
         "\x1b"
         "7\x1b(B" +
             a80 + "\n",
         {"\x1b"
          "7\x1b(B" +
          a80 + "\n"}},
        {"bytes that form no sequence count as characters",
         "\x1b[\x01" + std::string(77, 'x') + "y\n",
         {"\x1b[\x01" + std::string(77, 'x'), "y\n"}},
        {"a control character ends a command string",
         "\x1b]0;t\x01" + std::string(74, 'x') + "y\n",
         {"\x1b]0;t\x01" + std::string(74, 'x'), "y\n"}},
        {"a sequence unfinished at the end counts its bytes",
         std::string(76, 'x') + "\x1b[31",
         {std::string(76, 'x') + "\x1b[31"}},
        {"a sequence too long for any buffer counts its bytes", osc_too_long + "\n", osc_rows},
        {"a long address is one sequence",
         "\x1b]8;;" + std::string(4000, 'u') + "\x07x\n",
         {"\x1b]8;;" + std::string(4000, 'u') + "\x07x\n"}},
        {"a sequence that does not fit the room left starts the next chunk",
         marks + link_start + "x\n",
         {marks, link_start + "x\n"}},
    };
}

TEST(Utf8Chunks, RowsOfEightyColumnsHoweverTheReadsFall) {
    for (const std::vector<ChunkCase>& table : {characters_and_rows(), tabs_and_sequences()}) {
        for (const ChunkCase& c : table) {
            // Reads of 1 to 3 bytes cut inside characters and sequences, so a part must be kept
            // until the rest comes. Reads of 79, 80 and 81 end just before the 80th byte of a
            // plain row, right after it, and after its LF.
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
}

TEST(Utf8Chunks, TheCodePageBuildCountsBytesAndAFullRowLeavesItsLineFeed) {
    const std::string line = repeat(ya, 50) + "\n"; // 100 bytes
    const TextConventions code_page{LineEnds::lf, Characters::single_byte};
    for (std::size_t piece : {0, 1, 7}) {
        // Counted in bytes, the 50 letters fill 100 columns rather than 50, so the cut falls after
        // 40 of them and leaves 10 with the LF.
        EXPECT_EQ(read_in_pieces(line, {piece}, line_buffer_size, code_page),
                  (std::vector<std::string>{line.substr(0, 80), line.substr(80)}))
            << "reads of " << piece;
        // The LF comes as a chunk of its own here, where the UTF-8 table has it join the full row.
        EXPECT_EQ(read_in_pieces(std::string(80, 'a') + "\n", {piece}, line_buffer_size, code_page),
                  (std::vector<std::string>{std::string(80, 'a'), "\n"}));
        EXPECT_EQ(read_in_pieces("\t\x1b[31mx\n", {piece}, line_buffer_size, code_page),
                  std::vector<std::string>{"\t\x1b[31mx\n"});
    }
}

// Random mixes of every kind of unit, read in random pieces into buffers of random sizes,
// against the plain reference.
TEST(Utf8Chunks, RandomTextIsCutAsTheReferenceCutsIt) {
    // The fragments matter for what they become beside their neighbours: E5 AE followed by 80 is a
    // valid character, and ESC ] may be closed by a later BEL. NUL is built with a count, since a
    // string made from a plain literal would stop at it and be empty.
    const std::vector<std::string> kinds = {"a",
                                            "Z",
                                            " ",
                                            "\t",
                                            "\n",
                                            std::string(1, '\0'),
                                            e_acute,
                                            ya,
                                            acute,
                                            cjk,
                                            emoji,
                                            gothic,
                                            c1_control,
                                            zero_width,
                                            "\x80",
                                            "\xBF",
                                            "\xC0",
                                            "\xC1",
                                            "\xF5",
                                            "\xFF",
                                            "\xE5\xAE",
                                            "\xF0\x9F",
                                            "\xED\xA0\x80",
                                            "\xF4\x90\x80\x80",
                                            "\xE0\x80\xAF",
                                            red,
                                            plain,
                                            link_start,
                                            link_end,
                                            "\x1b",
                                            "\x1b[",
                                            "\x1b]",
                                            "\x1b(",
                                            "\x07",
                                            "\x1b\\",
                                            "\r"};
    // The seed is fixed, so that a failing round comes back in the next run of the same build.
    std::mt19937 random(20261214);
    for (int round = 0; round < 400; ++round) {
        std::string input;
        const std::size_t target = random() % 3000;
        const bool long_lines = random() % 2 == 0;
        while (input.size() < target) {
            const std::string& kind = kinds[random() % kinds.size()];
            // Seven out of eight line feeds are dropped here, leaving about one in 280 units
            // instead of one in 36, so that more rows fill up before an LF ends them.
            if (kind == "\n" && long_lines && random() % 8 != 0) continue;
            input += kind;
        }
        std::vector<std::size_t> pieces;
        for (int i = 0; i < 16; ++i)
            pieces.push_back(1 + random() % (random() % 2 == 0 ? 8 : 700));
        // At least 2, which leaves one byte for text. The small sizes, up to 401, let the buffer
        // rather than the 80 columns end a chunk.
        const std::ptrdiff_t capacity =
            random() % 2 == 0 ? line_buffer_size : static_cast<std::ptrdiff_t>(2 + random() % 400);
        EXPECT_EQ(read_in_pieces(input, pieces, capacity),
                  testing::reference_chunks(input, static_cast<std::size_t>(capacity - 1),
                                            Characters::utf8))
            << "round " << round;
    }
}

} // namespace
} // namespace lumvark
