/*
 * Turns the failures kept by the console streams into lines on standard error, input before
 * output, each line put together in a local buffer and handed over in one call. It must run after
 * the last flush, since that write can still fail and would otherwise go unreported.
 */
#include "console/failure_report.hpp"

#include <cstring>

namespace lumvark {

namespace {

constexpr int error_handle = 2;

void report(Platform& platform, LineEnds line_ends, const char* stream, int error_number) {
    char reason[120];
    platform.describe_error(error_number, reason, sizeof reason);
    char line[160];
    std::size_t used = 0;
    const char* parts[] = {"lumvark: ", stream, ": ", reason};
    for (const char* part : parts) {
        std::size_t length = std::strlen(part);
        // Stopping at 159 characters keeps the last byte of the line free for the newline. For
        // standard output the first three parts take 9 + 15 + 2 = 26, which leaves 133, enough for
        // a reason of up to 119.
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
    const StreamFailure& input = console.input_failure();
    const StreamFailure& output = console.output_failure();
    if (input.failed) report(platform, line_ends, "standard input", input.error_number);
    if (output.failed) report(platform, line_ends, "standard output", output.error_number);
    return input.failed || output.failed;
}

} // namespace lumvark
