// The streams passing chunks on as the pager does, over an in-memory platform: their own
// cost, without the system calls.
#include <benchmark/benchmark.h>
#include <cstring>
#include <string>

#include "console/console_streams.hpp"
#include "platform/platform.hpp"

namespace lumvark {
namespace {

// Input served endlessly from one block of text; output taken and dropped.
class MemoryPlatform final : public Platform {
  public:
    explicit MemoryPlatform(std::string text) : text_(std::move(text)) {}

    IoResult read(int, char* buffer, std::size_t size) override {
        std::size_t count = std::min(size, text_.size() - at_);
        std::memcpy(buffer, text_.data() + at_, count);
        at_ = (at_ + count) % text_.size();
        return {count, IoError::none};
    }
    IoResult write(int, const char*, std::size_t size) override { return {size, IoError::none}; }
    HandleKind handle_kind(int) override { return HandleKind::pipe; }
    void output_reader_gone() override {}
    int read_key(const ShownPrompt&) override { return -1; }
    bool has_keyboard() override { return false; }
    Ready wait_for_input_or_key(int) override { return Ready::input; }
    FilePlace file_place(int) override { return {}; }
    bool skip_to_end(int) override { return false; }
    CursorColumn cursor_column(int) override { return CursorColumn::unknown; }
    void describe_error(int, char* text, std::size_t) override { text[0] = '\0'; }

  private:
    std::string text_;
    std::size_t at_ = 0;
};

// Lines of 0 to 84 characters, one in twenty of 81 to 300, of the letters given; or, with
// `shorter_than`, lines of fewer characters only, which can be one chunk each by their bytes.
std::string mixed_lines(std::size_t size, const std::string& letter, std::size_t shorter_than) {
    std::string text;
    unsigned seed = 12345;
    while (text.size() < size) {
        seed = seed * 1103515245 + 12345;
        std::size_t length = shorter_than != 0        ? (seed >> 12) % shorter_than
                             : (seed >> 16) % 20 == 0 ? 81 + (seed >> 8) % 220
                                                      : (seed >> 12) % 85;
        for (std::size_t i = 0; i < length; ++i)
            text += i % 7 == 6 ? std::string(" ") : letter;
        text += '\n';
    }
    return text;
}

// Stretches of 23 chunks, as the pager passes them on, into a pipe.
void pass_stretches(benchmark::State& state, TextConventions text, const std::string& letter,
                    std::size_t shorter_than = 0) {
    MemoryPlatform platform(mixed_lines(1 << 20, letter, shorter_than));
    ConsoleStreams console(platform, text);
    std::int64_t chunks = 0;
    for (auto _ : state)
        chunks += static_cast<std::int64_t>(console.pass_chunks(23));
    state.SetItemsProcessed(chunks);
}

void BM_PassAscii(benchmark::State& state) {
    pass_stretches(state, lf_utf8_text, "x");
}
void BM_PassCyrillic(benchmark::State& state) {
    pass_stretches(state, lf_utf8_text, "\xD1\x8F");
}
void BM_PassCjk(benchmark::State& state) {
    pass_stretches(state, lf_utf8_text, "\xE5\xAE\x89");
}
void BM_PassCyrillicShortLines(benchmark::State& state) {
    pass_stretches(state, lf_utf8_text, "\xD1\x8F", 40); // at most 74 bytes, line feed and all
}
void BM_PassCjkShortLines(benchmark::State& state) {
    pass_stretches(state, lf_utf8_text, "\xE5\xAE\x89", 28); // at most 76 bytes, line feed and all
}
void BM_PassCodePageCrLf(benchmark::State& state) {
    pass_stretches(state, crlf_code_page_text, "x");
}
BENCHMARK(BM_PassAscii);
BENCHMARK(BM_PassCyrillic);
BENCHMARK(BM_PassCjk);
BENCHMARK(BM_PassCyrillicShortLines);
BENCHMARK(BM_PassCjkShortLines);
BENCHMARK(BM_PassCodePageCrLf);

} // namespace
} // namespace lumvark

BENCHMARK_MAIN();
