#include "console/failure_report.hpp"

#include <cstring>

namespace lumvark {

namespace {

constexpr int error_handle = 2;

void report(Platform& platform, LineEnds line_ends, const char* stream, int error_number) {
    char line[160];
    std::size_t used = 0;
    const char* parts[] = {"lumvark: ", stream, ": ", std::strerror(error_number)};
    for (const char* part : parts) {
        std::size_t length = std::strlen(part);
        if (length > sizeof line - 1 - used) length = sizeof line - 1 - used;
        std::memcpy(line + used, part, length);
        used += length;
    }
    line[used++] = '\n';
    TextMode mode{platform.handle_kind(error_handle), line_ends};
    text_mode_write(platform, mode, error_handle, line, used); // nowhere left to report a failure
}

} // namespace

bool report_failures(Platform& platform, LineEnds line_ends, const ConsoleStreams& console) {
    if (console.input_failure() != 0)
        report(platform, line_ends, "standard input", console.input_failure());
    if (console.output_failure() != 0)
        report(platform, line_ends, "standard output", console.output_failure());
    return console.input_failure() != 0 || console.output_failure() != 0;
}

} // namespace lumvark
