// read_text_line and write_text over an in-memory platform: the streams' own cost, without
// the system calls.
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
    Ready wait_for_input_or_key(int) override { return Ready::input; }
    FilePlace file_place(int) override { return {}; }
    bool skip_to_end(int) override { return false; }
    CursorColumn cursor_column(int) override { return CursorColumn::unknown; }
    void describe_error(int, char* text, std::size_t) override { text[0] = '\0'; }

  private:
    std::string text_;
    std::size_t at_ = 0;
};

std::string mixed_lines(std::size_t size) {
    std::string text;
    unsigned seed = 12345;
    while (text.size() < size) {
        seed = seed * 1103515245 + 12345;
        std::size_t length = (seed >> 16) % 20 == 0 ? 81 + (seed >> 8) % 220 : (seed >> 12) % 85;
        text.append(length, 'x');
        text += '\n';
    }
    return text;
}

void copy_lines(benchmark::State& state, LineEnds line_ends) {
    MemoryPlatform platform(mixed_lines(1 << 20));
    ConsoleStreams console(
        platform,
        {line_ends, line_ends == LineEnds::lf ? Characters::utf8 : Characters::single_byte});
    char line[81];
    std::int64_t bytes = 0;
    for (auto _ : state) {
        std::ptrdiff_t count = console.read_text_line(line, sizeof line);
        console.write_text(line, static_cast<std::size_t>(count));
        bytes += count;
    }
    state.SetBytesProcessed(bytes);
}

void BM_CopyLines(benchmark::State& state) {
    copy_lines(state, LineEnds::lf);
}
void BM_CopyLinesCrLf(benchmark::State& state) {
    copy_lines(state, LineEnds::crlf);
}
BENCHMARK(BM_CopyLines);
BENCHMARK(BM_CopyLinesCrLf);

} // namespace
} // namespace lumvark

BENCHMARK_MAIN();
