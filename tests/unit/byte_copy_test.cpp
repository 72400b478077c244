#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "console/byte_copy.hpp"

namespace lumvark {
namespace {

// Buffers of exactly the size each copy may touch, so that the sanitizer build reports any
// byte read or written beyond what the copies promise.
std::unique_ptr<char[]> exactly(const std::string& bytes, std::size_t size) {
    auto buffer = std::make_unique<char[]>(size);
    bytes.copy(buffer.get(), bytes.size());
    return buffer;
}

TEST(ByteCopy, ThroughTheFirstLineFeedAtEveryPlace) {
    for (std::size_t limit = 0; limit <= 100; ++limit) {
        for (std::size_t line_feed = 0; line_feed <= limit; ++line_feed) {
            std::string text(limit, 'x');
            if (line_feed < limit) text[line_feed] = '\n';
            if (line_feed + 1 < limit) text[limit - 1] = '\n'; // a later LF must not count
            auto from = exactly(text, limit + copy_slack);
            auto to = exactly("", limit + 1);
            std::size_t expected = line_feed < limit ? line_feed + 1 : limit;
            ASSERT_EQ(copy_through_line_feed(to.get(), to.get() + limit + 1, from.get(), limit),
                      expected)
                << limit << " " << line_feed;
            ASSERT_EQ(std::string(to.get(), expected), text.substr(0, expected));
        }
    }
}

} // namespace
} // namespace lumvark
