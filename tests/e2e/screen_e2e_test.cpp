// What a person sees: the program's output drawn by a terminal emulator 24 rows high and 80,
// 100 or 132 columns wide (the program pages for 80 columns whatever the width). Each text is
// paged from a file with Space, Enter and another key at its stops; render_screen.py then
// draws the output and checks every stop and the screen with its scrollback at the end.
#include <cstdio>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "fixtures.hpp"
#include "session.hpp"

namespace lumvark::e2e {
namespace {

// Words cut to exactly `columns` characters, ending in a letter.
std::string words(int columns, int seed) {
    const std::string source =
        "the quick brown fox " + std::to_string(seed) + " jumps over the lazy dog and runs on ";
    std::string line = repeat(source, columns / static_cast<int>(source.size()) + 1);
    line.resize(static_cast<std::size_t>(columns - 1));
    return line + "z";
}

// C source indented with tabs, a table of tab-separated columns, tabs that end at or near the
// right margin of 80 columns, and tabs that continue an open row: in rows of columns past 80
// and 132, and right after a full row.
std::string tabbed_text() {
    std::string text;
    for (int i = 1; i <= 5; ++i) {
        const std::string n = std::to_string(i);
        text += "static int step" + n + "(int value)\n{\n\tif (value > " + n +
                ")\n\t\treturn value;\t/* done */\n\treturn step" + n + "(value + 1);\n}\n\n";
    }
    text += "name\tsize\tmodified\tdescription\n";
    for (int i = 1; i <= 10; ++i)
        text += "file" + std::to_string(i) + ".txt\t" + std::to_string(i * 1531) + "\t2026-01-1" +
                std::to_string(i % 10) + "\ta file of the table\n";
    for (int column = 70; column < 80; ++column)
        text += std::string(static_cast<std::size_t>(column), 'm') + "\tafter\n";
    for (int i = 1; i <= 6; ++i)
        text += repeat("field\tvalue" + std::to_string(i) + "\t", 4 * i) + "end\n";
    text += std::string(80, 'x') + "\tafter a full row\n";
    text += std::string(85, 'x') + "\tin the second chunk\n";
    return text;
}

// `grep -n --color=always` output: line numbers, colons and matches in colour, each
// followed by an erase to the end of the row, as grep writes them.
std::string coloured_text() {
    const auto colour = [](const std::string& code, const std::string& text) {
        return "\x1b[" + code + "m\x1b[K" + text + "\x1b[m\x1b[K";
    };
    std::string text;
    for (int i = 1; i <= 45; ++i) {
        text += colour("32", std::to_string(i)) + colour("36", ":") + words(i * 7 % 150, i) + " " +
                colour("01;31", "pager") + " and " + colour("01;31", "pager") +
                (i % 3 == 0 ? " " + words(60, i) : "") + "\n";
    }
    return text;
}

std::string link(const std::string& address, const std::string& text) {
    return "\x1b]8;;" + address + "\x1b\\" + text + "\x1b]8;;\x1b\\";
}

// Hyperlinks: the address is not shown, the link text is; some links cross columns 80 and 132.
std::string linked_text() {
    std::string text;
    for (int i = 1; i <= 40; ++i) {
        const std::string n = std::to_string(i);
        text += words(i * 11 % 120, i) + " " +
                link("https://lumvark.test/manual/page" + n + "?" + repeat("query=" + n, i % 20),
                     "linked words " + words(i * 5 % 70 + 1, i)) +
                " end\n";
    }
    return text;
}

// Wide characters that fill a row exactly, miss its end by one column or do not fit at the
// margin of 80, 100 or 132 columns; emoji; letters with combining accents, one after a full
// row.
std::string wide_text() {
    const auto cjk = [](int count) {
        const std::vector<std::string> kanji = {"漢", "字", "仮", "名", "交", "じ", "り", "文"};
        std::string out;
        for (int i = 0; i < count; ++i)
            out += kanji[static_cast<std::size_t>(i) % kanji.size()];
        return out;
    };
    const std::string accented_e = "e\xCC\x81"; // e and U+0301
    std::string text;
    for (int i = 0; i < 4; ++i) {
        for (int count : {39, 40, 41, 49, 50, 65, 66, 67, 90})
            text += cjk(count) + "\n" + "x" + cjk(count) + "\n";
        text += repeat("\xF0\x9F\x98\x80", 45) + "\n";
        text += "cafe\xCC\x81 " + repeat(accented_e, 100) + "\n";
        text += std::string(80, 'a') + "\xCC\x81" + "\n";
        text += std::string(79, 'a') + accented_e + "b\n";
    }
    return text;
}

// Lines just under, at and over 80 and 132 columns, far longer ones, and a line too short to
// cover a prompt.
std::string long_text() {
    std::string text;
    int seed = 0;
    for (int round = 0; round < 3; ++round)
        for (int columns : {2, 10, 79, 80, 81, 100, 131, 132, 133, 160, 200, 264, 300})
            text += words(columns, ++seed) + "\n";
    return text;
}

// An address of some 400 bytes, across the place of the first stop.
std::string long_address_text() {
    return lines(1, 20) + "see " +
           link("https://lumvark.test/" + repeat("a/long/path/", 32), "the manual") + " end\n" +
           lines(21, 30);
}

// CR LF line ends (on_terminal puts a CR before each LF), with a line of 80 columns that ends
// the first stretch, where the CR LF must not leave an empty row.
std::string crlf_text() {
    return on_terminal(lines(1, 22) + words(80, 1) + "\n" + lines(23, 40));
}

// The last line has no line feed and is longer than 80 columns.
std::string unended_text() {
    return lines(1, 45) + words(90, 1);
}

struct Text {
    const char* name;
    std::string (*make)();
};

void PrintTo(const Text& text, std::ostream* out) {
    *out << text.name;
}

const Text texts[] = {{"tabs", tabbed_text},         {"colour", coloured_text},
                      {"hyperlinks", linked_text},   {"wide_and_combining", wide_text},
                      {"long_lines", long_text},     {"long_hyperlink_address", long_address_text},
                      {"crlf_line_ends", crlf_text}, {"last_line_unended", unended_text}};

const unsigned short widths[] = {80, 100, 132};

// Space, Enter and another key (another stretch as long as the last), in turn.
const char* const keys[] = {" ", "\r", "x", " ", "\r", "\r", "x"};

struct Verdict {
    int status;
    std::string report;
};

Verdict render(unsigned short columns, const TempFile& text, const TempFile& terminal,
               const std::vector<std::size_t>& stops) {
    TempFile banner_file(banner);
    // Debian's python3, which has Debian's pyte, whatever python3 comes first on the PATH.
    std::string command = "/usr/bin/python3 '" LUMVARK_SCREEN_RENDERER "' " +
                          std::to_string(columns) + " " + banner_file.path() + " " + text.path() +
                          " " + terminal.path();
    for (std::size_t stop : stops)
        command += " " + std::to_string(stop);
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return {-1, "cannot run " + command};
    std::string report;
    char buffer[4096];
    for (std::size_t count; (count = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        report.append(buffer, count);
    return {pclose(pipe), report};
}

class Screen : public ::testing::TestWithParam<std::tuple<Text, unsigned short>> {};

TEST_P(Screen, EachStopShowsAllSinceTheLastAndTheEndHoldsTheWholeText) {
    const auto& [text, columns] = GetParam();
    TempFile file(text.make());
    Options o = options(Input::file, Output::terminal, file.path());
    o.columns = columns;
    Session session(o);
    std::vector<std::size_t> stops;
    while (session.wait_for_key_read()) {
        stops.push_back(session.terminal().size());
        session.type(keys[(stops.size() - 1) % std::size(keys)]);
    }
    ASSERT_TRUE(exited_with(session.wait(), 0));

    TempFile terminal(session.terminal());
    const Verdict verdict = render(columns, file, terminal, stops);
    EXPECT_EQ(verdict.status, 0) << verdict.report;
}

std::string case_name(const ::testing::TestParamInfo<std::tuple<Text, unsigned short>>& info) {
    return std::string(std::get<0>(info.param).name) + "_" +
           std::to_string(std::get<1>(info.param)) + "_columns";
}

INSTANTIATE_TEST_SUITE_P(Texts, Screen,
                         ::testing::Combine(::testing::ValuesIn(texts),
                                            ::testing::ValuesIn(widths)),
                         case_name);

} // namespace
} // namespace lumvark::e2e
