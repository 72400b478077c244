// Chunks passed on many at a time are the very chunks read_text_line cuts, in both line-end
// conventions, to a pipe or a terminal, however the reads fall and however many are asked
// for at once; and each width of vector this build has finds chunks where the careful cut
// ends them.
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "chunk_reference.hpp"
#include "console/chunks/vector_cuts.hpp"
#include "console/console_streams.hpp"
#include "scripted_platform.hpp"
#include "stream_chunks.hpp"

#if LUMVARK_UTF8
#include "console/chunks/plain_leads.hpp"
#include "console/chunks/terminal_columns.hpp"
#endif

namespace lumvark {
namespace {

using testing::chunks_of;
using testing::script_input;
using testing::ScriptedPlatform;

// Text of every kind of unit, in lines of every length around 80 bytes and 80 columns.
std::string random_text(std::mt19937& random, std::size_t size) {
    static const std::vector<std::string> kinds = {"a",
                                                   "Z",
                                                   " ",
                                                   " ",
                                                   "e",
                                                   "\t",
                                                   "\r",
                                                   "\n",
                                                   std::string(1, '\0'),
                                                   "\x1b[31m",
                                                   "\x1b[m",
                                                   "\x1b]8;;u\x07",
                                                   "\x1b",
                                                   "\xC3\xA9",
                                                   "\xD1\x8F",
                                                   "\xCE\xB1",
                                                   "\xCC\x81",
                                                   "\xE5\xAE\x89",
                                                   "\xE4\xB8\x80",
                                                   "\xE4\xB7\x80",
                                                   "\xEA\xB0\x80",
                                                   "\xE3\x81\x82",
                                                   "\xF0\x9F\x98\x80",
                                                   "\xF0\x90\x8D\x88",
                                                   "\xC2\x85",
                                                   "\xE2\x80\x8B",
                                                   "\x80",
                                                   "\xBF",
                                                   "\xC0",
                                                   "\xFF",
                                                   "\xE5\xAE",
                                                   "\xED\xA0\x80",
                                                   "\xF4\x90\x80\x80"};
    // A few kinds at a time, as real text has: mostly letters of one script.
    std::vector<std::string> palette;
    for (int i = 0; i < 4; ++i)
        palette.push_back(kinds[random() % kinds.size()]);
    palette.push_back(" ");
    if (random() % 4 == 0) palette = {"a", "e", " ", "Z"}; // plain ASCII, the most common text
    std::string text;
    while (text.size() < size) {
        const std::size_t line = random() % 4 == 0   ? random() % 400
                                 : random() % 2 == 0 ? random() % 60
                                                     : 60 + random() % 50;
        for (std::size_t i = 0; i < line; ++i)
            text += random() % 8 == 0 ? palette[random() % palette.size()] : palette[0];
        text += '\n';
    }
    return text;
}

TEST(PassChunks, PassesTheChunksReadTextLineCutsHoweverManyAreAskedFor) {
    std::mt19937 random(20261215);
    for (int round = 0; round < 300; ++round) {
        const TextConventions text = round % 3 == 0 ? crlf_code_page_text : lf_utf8_text;
        const std::string input = random_text(random, random() % 20000);
        std::vector<std::size_t> pieces;
        for (int i = 0; i < 8; ++i)
            pieces.push_back(random() % 3 == 0 ? 1 + random() % 100 : 0);

        ScriptedPlatform lines_platform;
        script_input(lines_platform, input, pieces);
        ConsoleStreams lines(lines_platform, text);
        const std::vector<std::string> chunks = chunks_of(lines);

        // On a terminal, UTF-8 text gets a line break before a chunk with a tab that would
        // continue a row.
        const bool terminal = round % 4 == 1;
        const bool tabs_start_rows = terminal && text.characters == Characters::utf8;
        ScriptedPlatform platform;
        platform.output_kind = terminal ? HandleKind::character_device : HandleKind::pipe;
        script_input(platform, input, pieces);
        ConsoleStreams console(platform, text);
        std::size_t at = 0;
        bool row_open = false;
        for (;;) {
            std::size_t most = random() % 4 == 0 ? 1 + random() % 3 : 1 + random() % 200;
            if (round % 8 == 5) most = SIZE_MAX; // nonstop to a terminal: whole reads at once
            const std::size_t passed = console.pass_chunks(most);
            ASSERT_LE(passed, most);
            ASSERT_LE(at + passed, chunks.size()) << "round " << round;
            console.flush();
            std::string expected;
            for (std::size_t i = 0; i < passed; ++i) {
                const std::string& chunk = chunks[at + i];
                if (tabs_start_rows && row_open && chunk.find('\t') != std::string::npos)
                    expected += '\n';
                row_open = chunk.back() != '\n';
                for (char c : chunk)
                    expected +=
                        c == '\n' && text.line_ends == LineEnds::crlf ? "\r\n" : std::string(1, c);
            }
            ASSERT_EQ(platform.written, expected) << "round " << round << ", chunk " << at;
            platform.written.clear();
            at += passed;
            if (passed < most) break;
        }
        EXPECT_EQ(at, chunks.size()) << "round " << round << ": fewer only at the end";
        for (std::size_t size : platform.write_sizes)
            ASSERT_LE(size, stream_buffer_size) << "round " << round << ": a block at most";
        EXPECT_EQ(platform.read_sizes, lines_platform.read_sizes)
            << "round " << round << ": the same reads";
    }
}

#if LUMVARK_UTF8
// Long lines whose rest holds a tab: the terminal needs a line break before each rest, and
// the stretch still goes out in one write for each read, before the next read.
TEST(PassChunks, OnATerminalAStretchGoesOutInOneWriteForEachRead) {
    const std::string line = std::string(100, 'x') + "\tb\n";
    std::string input, shown;
    for (int i = 0; i < 10; ++i) {
        input += line;
        shown += std::string(80, 'x') + "\n" + std::string(20, 'x') + "\tb\n";
    }
    ScriptedPlatform platform;
    platform.output_kind = HandleKind::character_device;
    script_input(platform, input, {input.size() / 2});
    ConsoleStreams console(platform);
    EXPECT_EQ(console.pass_chunks(100), 20u);
    EXPECT_EQ(platform.written, shown);
    const std::size_t first = (input.size() / 2 / line.size()) * (line.size() + 1);
    EXPECT_EQ(platform.write_sizes, (std::vector<std::size_t>{first, shown.size() - first}))
        << "the whole lines of each read, then the rest";
    EXPECT_EQ(platform.read_sizes.size(), 3u);
}

// Whole reads gathered for the terminal: a rest with a tab that needs a line break first must
// still fit the block, or go out after it.
TEST(PassChunks, OnATerminalARowBreakBeforeATabKeepsTheBlockWhole) {
    std::string input, shown;
    for (int i = 0; i < 300; ++i) { // rests of every length, so that any may meet the block's end
        const std::string rest = std::string(1 + i % 50, 'x') + "\tb\n";
        input += std::string(80, 'x') + rest;
        shown += std::string(80, 'x') + "\n" + rest;
    }
    ScriptedPlatform platform;
    platform.output_kind = HandleKind::character_device;
    script_input(platform, input);
    ConsoleStreams console(platform);
    EXPECT_EQ(console.pass_chunks(SIZE_MAX), 600u);
    EXPECT_EQ(platform.written, shown);
    for (std::size_t size : platform.write_sizes)
        EXPECT_LE(size, stream_buffer_size);
}
#endif

#if LUMVARK_UTF8 && (LUMVARK_SSE2_CUTS || LUMVARK_AVX2_CUTS)
// Every width this build has, whichever the processor here makes the program use.
std::vector<std::pair<const char*, VectorCuts>> every_width() {
    std::vector<std::pair<const char*, VectorCuts>> widths;
#if LUMVARK_SSE2_CUTS
    widths.push_back({"16-byte blocks", sse2_vector_cuts()});
#endif
#if LUMVARK_AVX2_CUTS
    if (processor_has_avx2_cuts()) widths.push_back({"32-byte blocks", avx2_vector_cuts()});
#endif
    return widths;
}

// The chunk that the careful cut finds at `at` of `size` bytes there.
using CarefulCut = std::function<ChunkEnd(std::size_t at)>;

// A run of quick chunks from `at` are the careful cut's, and end where they do for the reason
// they give: nothing past the budget, and a chunk that ends past it or past the bytes there
// next. Copied, they are the same chunks, and the bytes are there, with nothing written past
// the budget and its overrun.
void expect_careful_run(const VectorCuts& cuts, const PlainLeads* leads, const std::string& text,
                        std::size_t at, std::size_t size, std::size_t most, std::size_t budget,
                        const CarefulCut& careful, const std::string& label, bool copying) {
    const std::size_t available = size - at;
    const FastChunks fast =
        cuts.fast_chunks(text.data() + at, available, most, budget, leads, nullptr);
    ASSERT_LE(fast.chunks, most) << label;
    ASSERT_LE(fast.bytes, budget) << label;
    std::size_t end = at;
    for (std::size_t i = 0; i < fast.chunks; ++i) {
        const ChunkEnd next = careful(end);
        ASSERT_TRUE(next.complete) << label << ", chunk " << i;
        end += next.length;
    }
    ASSERT_EQ(end - at, fast.bytes)
        << label << ": " << ::testing::PrintToString(text.substr(at, 300));
    const ChunkEnd next = careful(end);
    if (fast.stop == ScanStop::out_of_room) {
        ASSERT_TRUE(next.complete && end + next.length - at > budget) << label << ": no room";
    } else if (fast.stop == ScanStop::out_of_bytes) {
        ASSERT_FALSE(next.complete)
            << label << ": out of bytes after " << fast.bytes << " of " << available << ", budget "
            << budget << ": " << ::testing::PrintToString(text.substr(at, available));
    } else if (fast.stop == ScanStop::done) {
        ASSERT_EQ(fast.chunks, most) << label;
    }
    if (!copying) return;
    static std::string copy;
    copy.resize(budget + fast_chunks_overrun + 64);
    std::fill(copy.begin() + static_cast<std::ptrdiff_t>(budget + fast_chunks_overrun), copy.end(),
              '#');
    const FastChunks copied =
        cuts.fast_chunks(text.data() + at, available, most, budget, leads, copy.data());
    ASSERT_TRUE(copied.chunks == fast.chunks && copied.bytes == fast.bytes &&
                copied.stop == fast.stop)
        << label << ": copied";
    ASSERT_EQ(copy.compare(0, fast.bytes, text, at, fast.bytes), 0) << label << ": copied";
    ASSERT_EQ(copy.compare(budget + fast_chunks_overrun, 64, std::string(64, '#')), 0)
        << label << ": written past the overrun";
}

// At every place in `text`, the quick cuts of one width with `leads` end each chunk where the
// careful cut ends it, one at a time and many, within a budget of bytes that may end inside a
// line; and so they do for bytes that are each a column.
void expect_careful_cuts(const char* name, const VectorCuts& cuts, std::string text,
                         const std::string& label, std::size_t budget, const PlainLeads& leads) {
    const std::size_t room = line_buffer_size - 1;
    ChunkCutter single_bytes(Characters::single_byte);
    text.resize(text.size() + chunk_read_slack, '\n'); // read past the end, never used
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size() - chunk_read_slack;
    // Each place's careful chunk, cut once.
    std::vector<ChunkEnd> columns_at(size + 1), bytes_at(size + 1);
    for (std::size_t from = 0; from <= size; ++from) {
        columns_at[from] = cut_by_terminal_columns(bytes + from, size - from, false, room);
        bytes_at[from] = single_bytes.cut(text.data() + from, size - from, false, room);
    }
    const CarefulCut by_columns = [&](std::size_t from) { return columns_at[from]; };
    const CarefulCut by_bytes = [&](std::size_t from) { return bytes_at[from]; };
    for (std::size_t at = 0; at < size; ++at) {
        const std::string where = std::string(name) + ", " + label + " at " + std::to_string(at);
        expect_careful_run(cuts, &leads, text, at, size, 1, room, by_columns, where + ", one",
                           false);
        // Fewer wanted, the quick cuts stop where that many careful ones end.
        const std::size_t fewer = 1 + at % 29;
        expect_careful_run(cuts, &leads, text, at, size, fewer, budget, by_columns,
                           where + ", " + std::to_string(fewer), false);
        expect_careful_run(cuts, &leads, text, at, size, 30, budget, by_columns, where + ", 30",
                           true);
        expect_careful_run(cuts, nullptr, text, at, size, 30, budget, by_bytes,
                           where + ", single bytes", true);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// The same with the plain leads, and with none, as the cuts have them before the first
// character beyond ASCII.
void expect_careful_cuts(const char* name, const VectorCuts& cuts, std::string text,
                         const std::string& label, std::size_t budget) {
    static const PlainLeads learned = plain_leads();
    static const PlainLeads none;
    for (const PlainLeads* leads : {&learned, &none})
        expect_careful_cuts(name, cuts, text, label + (leads == &none ? ", no leads" : ""), budget,
                            *leads);
}

TEST(VectorCuts, EveryWidthEndsChunksWhereTheCarefulCutEndsThem) {
    std::mt19937 random(20261216);
    for (const auto& [name, cuts] : every_width()) {
        for (int round = 0; round < 300; ++round) {
            const std::string text = random_text(random, 600);
            const std::size_t budget = round % 2 == 0 ? 5000 : random() % 400;
            expect_careful_cuts(name, cuts, text, "round " + std::to_string(round), budget);
            if (HasFatalFailure()) return;
            // The bytes there may end anywhere, inside a character as a read may.
            expect_careful_cuts(name, cuts, text.substr(0, random() % text.size()),
                                "round " + std::to_string(round) + ", cut short", budget);
            if (HasFatalFailure()) return;
        }
    }
}

// Bytes that end inside a character, a read's end or the input's, at every place in a word:
// more are needed for a character that could go on, not for one already broken.
TEST(VectorCuts, BytesThatEndInsideACharacterWaitForMoreOnlyWhereItCouldGoOn) {
    for (const auto& [name, cuts] : every_width()) {
        for (const char* end : {"\xE5\xAE", "\xE5", "\xD1", "\xE4", "\xE4\xB8", "\xED\xA0",
                                "\xE0\x80", "\xF0\x9F\x98", "\xCC", "\xC3\x28", "\xE5\x41"}) {
            for (int letters = 0; letters <= 130; ++letters) {
                std::string text;
                for (int i = 0; i < letters; ++i)
                    text += i % 3 == 0 ? "\xD1\x8F" : "a";
                text += end;
                expect_careful_cuts(name, cuts, text, std::to_string(letters) + " letters", 5000);
                if (HasFatalFailure()) return;
            }
        }
    }
}

// A wide character whose second column would be a row's 81st: the row ends before it. The
// letters of two bytes in the row before move its lead through every place in a word, the
// last byte of one among them, with the row starting anywhere in the word.
TEST(VectorCuts, AWideCharacterThatWouldEndPastARowStartsTheNext) {
    for (const auto& [name, cuts] : every_width()) {
        for (int letters = 0; letters <= 64; ++letters) {
            std::string text;
            for (int i = 0; i < letters; ++i)
                text += "\xD1\x8F"; // two bytes, one column
            text += std::string(static_cast<std::size_t>(80 - letters), 'a');
            text += std::string(79, 'a') + "\xE5\xAE\x89" + "a\n";
            expect_careful_cuts(name, cuts, text, std::to_string(letters) + " letters", 5000);
            if (HasFatalFailure()) return;
        }
    }
}

// A row of 79 columns, then a character cut short whose lead is the last of its word or next
// to it: whether it takes one column or two is known only from the word after.
TEST(VectorCuts, ACharacterCutShortAtTheEndOfAWordIsMeasuredWithCare) {
    for (const auto& [name, cuts] : every_width()) {
        for (const char* cut_short : {"\xE4\xB8", "\xE5\xAE", "\xD1"}) {
            for (int letters = 0; letters <= 79; ++letters) {
                std::string text;
                for (int i = 0; i < letters; ++i)
                    text += "\xD1\x8F"; // two bytes, one column
                text += std::string(79 - letters, 'a') + cut_short + "x\n";
                expect_careful_cuts(name, cuts, text, std::to_string(letters) + " letters", 5000);
                if (HasFatalFailure()) return;
            }
        }
    }
}

// A row that starts inside a word, after a line of 63 bytes, so that from one place or another
// each byte of the row lies at every place in a word. Its 81st column is a character whose
// lead does not tell its width, or its 80th is the lead of a wide one cut short; either lead
// may be the last byte of a word.
TEST(VectorCuts, ARowThatStartsInsideAWordEndsWhereTheCarefulCutEndsIt) {
    struct Case {
        int columns_before;
        const char* tail;
    };
    const Case cases[] = {{80, "\xCC\x81\n"}, {80, "\xE2\x80\x8B\n"}, {79, "\xE4\xB8"}};
    for (const auto& [name, cuts] : every_width()) {
        for (const bool mixed : {false, true}) {
            for (const Case& c : cases) {
                std::string text = std::string(63, 'p') + "\n";
                for (int i = 0; i < c.columns_before; ++i)
                    text += mixed && i % 3 == 0 ? "\xD1\x8F" : "a"; // two bytes, one column
                text += c.tail;
                expect_careful_cuts(name, cuts, text, ::testing::PrintToString(c.tail), 5000);
                if (HasFatalFailure()) return;
            }
        }
    }
}

// Lines short enough to need no care still stop the quick cuts at a kind of lead they have not
// learned, so that the careful cut learns it: without that stop, text of short lines never
// gets its leads, and every word of it takes the slow step.
TEST(VectorCuts, AKindOfLeadNotLearnedStopsTheScanEvenInShortLines) {
    PlainLeads narrow_only;
    learn_narrow_leads(narrow_only);
    const PlainLeads none;
    const PlainLeads both = plain_leads();
    struct Case {
        const char* letter;
        const PlainLeads* leads;
        std::size_t chunks; // of 30 lines of 10 letters
    };
    const Case cases[] = {{"\xD1\x8F", &none, 0},
                          {"\xD1\x8F", &narrow_only, 30},
                          {"\xE5\xAE\x89", &narrow_only, 0},
                          {"\xE5\xAE\x89", &both, 30},
                          {"a", &none, 30}};
    for (const auto& [name, cuts] : every_width()) {
        for (const Case& c : cases) {
            std::string line;
            for (int i = 0; i < 10; ++i)
                line += c.letter;
            std::string text;
            for (int i = 0; i < 31; ++i)
                text += line + "\n";
            const FastChunks fast =
                cuts.fast_chunks(text.data(), text.size(), 30, text.size(), c.leads, nullptr);
            EXPECT_EQ(fast.chunks, c.chunks) << name << ", " << ::testing::PrintToString(c.letter);
            EXPECT_EQ(fast.stop, c.chunks == 0 ? ScanStop::needs_care : ScanStop::done) << name;
        }
    }
}
#endif

} // namespace
} // namespace lumvark
