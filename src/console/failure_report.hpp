// The report at the end of a run in which standard input or output failed: the paging went
// on regardless, so this is where the user learns that the text was not all read or written.
#pragma once

#include "console/console_streams.hpp"

namespace lumvark {

// Writes one line to standard error for each stream that failed, in the usual form
// "lumvark: standard output: No space left on device". Yields whether there was any.
bool report_failures(Platform& platform, LineEnds line_ends, const ConsoleStreams& console);

} // namespace lumvark
