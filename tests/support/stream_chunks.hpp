// Input scripted in pieces, and the chunks the console streams cut it into.
#pragma once

#include <cstddef>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "console/console_streams.hpp"
#include "scripted_platform.hpp"

namespace lumvark::testing {

// Every chunk read_text_line yields until the end of the input, each checked for its NUL.
inline std::vector<std::string> chunks_of(ConsoleStreams& console,
                                          std::ptrdiff_t capacity = line_buffer_size) {
    std::vector<std::string> chunks;
    std::vector<char> line(static_cast<std::size_t>(capacity) + 1, 'X');
    for (;;) {
        std::ptrdiff_t count = console.read_text_line(line.data(), capacity);
        if (count == end_of_input) return chunks;
        EXPECT_EQ(line[static_cast<std::size_t>(count)], '\0');
        chunks.emplace_back(line.data(), static_cast<std::size_t>(count));
    }
}

// The input delivered by reads of the sizes given in turn (0: all the rest in one read).
inline void script_input(ScriptedPlatform& platform, const std::string& input,
                         std::vector<std::size_t> pieces = {0}) {
    for (std::size_t at = 0, i = 0; at < input.size(); ++i) {
        std::size_t piece = pieces[i % pieces.size()];
        if (piece == 0 || piece > input.size() - at) piece = input.size() - at;
        platform.reads.push_back(data(input.substr(at, piece)));
        at += piece;
    }
}

} // namespace lumvark::testing
