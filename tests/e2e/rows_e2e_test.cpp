// What a terminal shows: a prompt never overwrites text, and chunks are rows as the terminal
// draws them, with tabs to their stops, colours that take no column, and a row of exactly 80
// columns that is one row with its line feed. Files and pipes get the bytes unchanged.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "fixtures.hpp"
#include "session.hpp"

namespace lumvark::e2e {
namespace {

// Pages `input` from a file to the terminal (or a pipe), answering each stop with a space;
// yields what was written, or "" if it did not end with status 0.
std::string paged(const std::string& input, Output output = Output::terminal,
                  const char* binary = LUMVARK_BINARY) {
    TempFile file(input);
    Session session(options(Input::file, output, file.path(), binary));
    while (session.wait_for_key_read())
        session.type(" ");
    if (!exited_with(session.wait(), 0)) return "";
    return session.output();
}

struct RowCase {
    const char* name;
    std::string input;
    std::string on_screen; // as written to the terminal, before its driver adds CRs
};

TEST(Rows, APromptStartsARowOfItsOwnAndNeverErasesText) {
    const std::string x80(80, 'x');
    const std::vector<RowCase> cases = {
        {"a last line without a line feed", "last line without newline",
         banner + "last line without newline\n" + complete + erase_complete},
        {"a line of 90 columns cut at a stop", lines(1, 22) + x80 + "0123456789\nafter\n",
         banner + lines(1, 22) + x80 + "\n" + more + erase_more + "0123456789\nafter\n" + complete +
             erase_complete},
        {"a wide character that starts the next row at a stop",
         lines(1, 22) + std::string(79, 'x') + "\xE5\xAE\x89\n",
         banner + lines(1, 22) + std::string(79, 'x') + "\n" + more + erase_more +
             "\xE5\xAE\x89\n" + complete + erase_complete},
        {"a tab in a row that continues a line starts a row", x80 + "ab\tc\n",
         banner + x80 + "\nab\tc\n" + complete + erase_complete},
    };
    for (const RowCase& c : cases)
        EXPECT_EQ(paged(c.input), on_terminal(c.on_screen)) << c.name;
}

// Nonstop, whole reads of input go to the terminal at once: a row break that a tab needs
// must still leave each write within the block.
TEST(Rows, NonstopLongLinesWithTabsKeepTheirRowBreaks) {
    const std::string x80(80, 'x');
    std::string input, first_page, rest_shown;
    for (int i = 0; i < 300; ++i) { // rests of every length, so that any may meet a block's end
        const std::string rest = std::string(1 + i % 50, 'x') + "\tb\n";
        input += x80 + rest;
        // The stop falls after the first row of line 12; the prompt takes that row's break.
        if (i < 11) first_page += x80 + "\n" + rest;
        if (i == 11) first_page += x80 + "\n";
        if (i >= 11) rest_shown += (i == 11 ? "" : x80 + "\n") + rest;
    }
    TempFile file(input);
    Session session(options(Input::file, Output::terminal, file.path()));
    ASSERT_TRUE(session.wait_for_key_read());
    session.type("c");
    ASSERT_TRUE(exited_with(session.wait(), 0));
    EXPECT_EQ(session.terminal(),
              on_terminal(banner + first_page + more + erase_more + rest_shown));
}

TEST(Rows, FilesAndPipesGetTheBytesAsTheyWere) {
    const std::string text = std::string(80, 'x') + "ab\tc\nlast";
    EXPECT_EQ(paged(text, Output::pipe), banner + text + complete + erase_complete);
}

TEST(Rows, TheCodePageProgramKeepsItsConsolesWays) {
    // Its console wraps a full row at once; a tab is one byte and one column.
    const std::string text = std::string(80, 'x') + "\n" + repeat("\t", 20) + "\nlast";
    std::string written; // every LF as CR LF
    for (char c : crlf_banner + text)
        written += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(paged(text, Output::terminal, LUMVARK_CRLF_BINARY),
              on_terminal(written + complete + erase_complete));
}

// Pages of text that is wider or narrower on the screen than in bytes: each stop comes after
// 23 rows of the screen, and Enter shows one row.
TEST(Rows, PagesAreRowsAsTheTerminalShowsThem) {
    struct PageCase {
        const char* name;
        std::string line; // each of 30 lines
        int rows;         // that it takes on the screen
    };
    const std::string red = "\x1b[01;31m\x1b[K";
    const std::string plain = "\x1b[m\x1b[K";
    const std::vector<PageCase> cases = {
        {"tabs: 9 tabs and 20 letters are 92 columns", repeat("\t", 9) + repeat("t", 20) + "\n", 2},
        {"a tab-separated table", "name\tsize\tdate\tkind\towner\n", 1},
        {"colours take no column", red + "e" + plain + std::string(70, 'g') + "\n", 1},
        {"rows of exactly 80 columns", std::string(80, 'w') + "\n", 1},
    };
    for (const PageCase& c : cases) {
        std::vector<std::string> rows;
        for (int i = 0; i < 30; ++i) {
            if (c.rows == 1) {
                rows.push_back(c.line);
            } else { // tabs: 80 columns are the first 10 tabs' worth
                rows.push_back(repeat("\t", 9) + repeat("t", 8));
                rows.push_back(repeat("t", 12) + "\n");
            }
        }
        std::string first_page, second_row, rest;
        for (std::size_t i = 0; i < rows.size(); ++i)
            (i < 23 ? first_page : i == 23 ? second_row : rest) += rows[i];
        const std::string break_before_prompt = first_page.back() == '\n' ? "" : "\n";
        std::string input;
        for (int i = 0; i < 30; ++i)
            input += c.line;

        TempFile file(input);
        Session session(options(Input::file, Output::terminal, file.path()));
        ASSERT_TRUE(session.wait_for_key_read()) << c.name;
        const std::string head = banner + first_page + break_before_prompt + more;
        EXPECT_EQ(session.terminal(), on_terminal(head)) << c.name;
        session.type("\r"); // one row more
        ASSERT_TRUE(session.wait_for_key_read()) << c.name;
        const std::string break_after = second_row.back() == '\n' ? "" : "\n";
        EXPECT_EQ(session.terminal(),
                  on_terminal(head + erase_more + second_row + break_after + more))
            << c.name;
        session.type("c");
        EXPECT_TRUE(exited_with(session.wait(), 0)) << c.name;
        EXPECT_EQ(session.terminal(), on_terminal(head + erase_more + second_row + break_after +
                                                  more + erase_more + rest))
            << c.name;
    }
}

} // namespace
} // namespace lumvark::e2e
