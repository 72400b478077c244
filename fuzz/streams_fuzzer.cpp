// Feeds arbitrary input through the console streams, in reads split where the fuzzer says,
// with failures in between, and checks what comes out against a plain reference: no byte
// lost, repeated or reordered; the chunks exactly those of the reference cut (80 columns as
// a terminal shows UTF-8, or 80 bytes of a code page, ending at the first LF), whether taken
// one at a time by read_text_line or passed on many at a time; the output the same text with
// LF made CR LF where lines end in CR LF, and on a terminal a line break before a tab that
// would continue a row. Built twice, once for each convention (FUZZ_CRLF: CR LF and a code
// page), and again without vector code.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <memory>
#include <string>
#include <vector>

#include "chunk_reference.hpp"
#include "console/console_streams.hpp"
#include "scripted_platform.hpp"

namespace {

using namespace lumvark;
using testing::failure_mark;
using testing::ScriptedPlatform;

#if FUZZ_CRLF
constexpr TextConventions conventions = crlf_code_page_text;
#else
constexpr TextConventions conventions = lf_utf8_text;
#endif
constexpr LineEnds line_ends = conventions.line_ends;

// What the reader must see of what the system delivered.
std::string expected_input(const ScriptedPlatform& platform) {
    std::vector<int> bytes = platform.delivered;
    if (line_ends == LineEnds::crlf && platform.input_kind == HandleKind::regular_file &&
        platform.position == platform.file_size && platform.file_size > 0) {
        // The file's last byte was read: a closing Ctrl-Z is dropped.
        for (auto it = bytes.rbegin(); it != bytes.rend(); ++it) {
            if (*it == failure_mark) continue;
            if (*it == 26) bytes.erase(std::next(it).base());
            break;
        }
    }
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == failure_mark) continue;
        bool carriage_return_of_pair = line_ends == LineEnds::crlf && bytes[i] == '\r' &&
                                       i + 1 < bytes.size() && bytes[i + 1] == '\n';
        if (!carriage_return_of_pair) text += static_cast<char>(bytes[i]);
    }
    return text;
}

// The bytes the chunks make on standard output.
std::string as_written(const std::vector<std::string>& chunks, HandleKind output) {
    const bool terminal_rows =
        output == HandleKind::character_device && conventions.characters == Characters::utf8;
    std::string written;
    bool row_open = false;
    for (const std::string& chunk : chunks) {
        // A tab's stops count from the start of a row.
        if (terminal_rows && row_open && chunk.find('\t') != std::string::npos) written += '\n';
        for (char c : chunk) {
            if (c == '\n' && line_ends == LineEnds::crlf) written += '\r';
            written += c;
        }
        row_open = chunk.back() != '\n';
    }
    return written;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    const bool bulk = provider.ConsumeBool(); // chunks passed on many at a time
    const std::size_t bulk_seed = provider.ConsumeIntegral<std::uint16_t>();
    ScriptedPlatform platform;
    platform.file_size = 0;
    platform.input_kind = provider.ConsumeBool() ? HandleKind::regular_file : HandleKind::pipe;
    platform.output_kind = provider.ConsumeBool() ? HandleKind::character_device : HandleKind::pipe;
    const std::ptrdiff_t capacity = bulk || provider.ConsumeBool()
                                        ? line_buffer_size
                                        : provider.ConsumeIntegralInRange<std::ptrdiff_t>(2, 400);
    for (int i = 0; i < 8; ++i) // writes taken in part
        platform.accepted.push_back(provider.ConsumeIntegralInRange<std::size_t>(1, 5200));
    while (provider.remaining_bytes() > 0) {
        switch (provider.ConsumeIntegralInRange<int>(0, 15)) {
        case 0: platform.reads.push_back(testing::fail(IoError::failed)); break;
        default: {
            std::string piece = provider.ConsumeBytesAsString(
                provider.ConsumeIntegralInRange<std::size_t>(1, 6000));
            platform.file_size += static_cast<std::int64_t>(piece.size());
            platform.reads.push_back(testing::data(std::move(piece)));
        }
        }
    }

    ConsoleStreams console(platform, conventions);
    std::vector<std::string> chunks;
    std::size_t passed = 0;
    if (bulk) {
        for (std::size_t most = 1 + bulk_seed % 40;; most = 1 + (most * 7 + bulk_seed) % 300) {
            const std::size_t count = console.pass_chunks(most);
            passed += count;
            if (count > most) std::abort();
            if (count < most) break;
        }
    } else {
        auto line = std::make_unique<char[]>(static_cast<std::size_t>(capacity));
        std::fill_n(line.get(), capacity, '\0');
        for (std::ptrdiff_t count;
             (count = console.read_text_line(line.get(), capacity)) != end_of_input;) {
            const auto length = static_cast<std::size_t>(count);
            if (count > capacity - 1 || line[length] != '\0') std::abort();
            chunks.emplace_back(line.get(), length);
            console.write_text(line.get(), length); // as the pager did
        }
    }
    console.flush();

    const std::vector<std::string> reference = testing::reference_chunks(
        expected_input(platform), static_cast<std::size_t>(capacity - 1), conventions.characters);
    if (bulk ? passed != reference.size() : chunks != reference) std::abort();
    if (platform.written != as_written(reference, platform.output_kind)) std::abort();
    return 0;
}
