#pragma once

namespace lumvark {

class ConsoleStreams;

// The three lines that open the output: the title with the makers' notice, their contact
// line centred beneath it, and an empty line.
void show_banner(ConsoleStreams& console, const char* title);

} // namespace lumvark
