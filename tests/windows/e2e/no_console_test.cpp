// Without a console there is no keyboard: the Windows program pages straight through, as the
// Linux program does without a terminal, and both follow the same CR LF conventions. So the
// Linux CR LF program, tested on its own, is what the Windows program must match byte for
// byte, whatever its standard input and output are.
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "wine_run.hpp"

namespace lumvark::wine {
namespace {

const std::string crlf_banner = "Lumvark v1.3 \xFE Copyright (C) the Lumvark authors\r\n";

bool exited(int status, int code) {
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == code;
}

std::string every_byte_value() {
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    for (int i = 255; i >= 0; --i)
        bytes += static_cast<char>(i);
    return bytes;
}

// Lines of every length up to well past a row, CR LF and LF ends, lone CRs, and Ctrl-Z.
std::string large_text() {
    std::string text;
    for (unsigned i = 0; text.size() < (3u << 20); ++i) {
        text.append((i * 37) % 211, static_cast<char>('!' + i % 90));
        text += i % 5 == 0 ? "\n" : i % 7 == 0 ? "\r\x1a\r\n" : "\r\n";
    }
    return text + "\x1a";
}

struct Input {
    const char* name;
    std::vector<std::string> pieces; // a pipe gets each once the program has read the last
};

std::vector<Input> edge_inputs() {
    const std::string first_read(5119, 'a'); // the 5120-byte read of a file ends in the CR
    return {
        {"empty", {}},
        {"a closing Ctrl-Z", {"one\r\ntwo\r\n\x1a"}},
        {"a Ctrl-Z in the middle", {"one\x1atwo\r\n\x1a\r\nthree\r\n"}},
        {"CR LF split across reads", {first_read + "\r", "\nb\r", "\nc\r\n"}},
        {"lone CRs", {"a\rb\r\rc\r\n", "\r", "x\r"}},
        {"NULs", {std::string("\0\0a\0\r\n\0", 7)}},
        {"every byte value", {every_byte_value()}},
        {"a large file", {large_text()}},
    };
}

const char* name_of(Through through) {
    return through == Through::file ? "a file" : "a pipe";
}

TEST(NoConsole, TheSameBytesAsTheLinuxCrLfProgram) {
    for (const Input& input : edge_inputs()) {
        for (Through from : {Through::file, Through::pipe}) {
            for (Through to : {Through::file, Through::pipe}) {
                SCOPED_TRACE(std::string(input.name) + ", from " + name_of(from) + " to " +
                             name_of(to));
                Outcome on_linux = run({{linux_crlf_program()}, input.pieces, from, to, {}, false});
                Outcome on_windows =
                    run({under_wine(windows_program()), input.pieces, from, to, {}, false});
                ASSERT_TRUE(exited(on_linux.status, 0));
                ASSERT_EQ(on_linux.output.compare(0, crlf_banner.size(), crlf_banner), 0);
                EXPECT_TRUE(exited(on_windows.status, 0));
                EXPECT_EQ(on_windows.output, on_linux.output);
                EXPECT_EQ(on_windows.errors, on_linux.errors);
            }
        }
    }
}

// The failed stream's line, in the system's own words, with CR LF as every line.
bool one_failure_line(const std::string& errors, const std::string& stream) {
    const std::string start = "lumvark: " + stream + ": ";
    return errors.size() > start.size() + 2 && errors.compare(0, start.size(), start) == 0 &&
           errors.find('\n') == errors.size() - 1 &&
           errors.compare(errors.size() - 2, 2, "\r\n") == 0;
}

TEST(NoConsole, AFailedWriteIsReportedAtTheEnd) {
    const std::vector<std::string> text = {"one\r\ntwo\r\n"};
    Outcome on_windows =
        run({under_wine(windows_program()), text, Through::file, Through::file, "/dev/full"});
    EXPECT_TRUE(exited(on_windows.status, 1));
    EXPECT_TRUE(one_failure_line(on_windows.errors, "standard output")) << on_windows.errors;
}

TEST(NoConsole, AReaderGoneEndsTheProgramWithoutAWord) {
    const std::vector<std::string> text = {std::string(100000, 'x')};
    wine::Run gone{under_wine(windows_program()), text, Through::pipe, Through::pipe, {}, true};
    Outcome on_windows = run(gone);
    EXPECT_TRUE(exited(on_windows.status, 1));
    EXPECT_EQ(on_windows.errors, "");
}

} // namespace
} // namespace lumvark::wine
