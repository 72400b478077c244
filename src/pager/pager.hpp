#pragma once

namespace lumvark {

class ConsoleStreams;

// Pages standard input to standard output, stopping after each stretch for a key. The
// result is the program's exit status, 0 on every path.
int run_pager(ConsoleStreams& console);

} // namespace lumvark
