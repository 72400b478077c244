#include "pager/pager.hpp"

#include "console/console_streams.hpp"
#include "pager/banner.hpp"
#include "version.hpp"

namespace lumvark {

namespace {

constexpr int line_capacity = 81; // 80 characters of input and the NUL
constexpr int full_stretch = 22;  // a stretch is advance + 1 chunks
constexpr int single_chunk = 0;

constexpr int key_enter = 13;
constexpr int key_escape = 27;
constexpr int key_space = 32;

int fold(int key) {
    return key >= 'a' && key <= 'z' ? key - ('a' - 'A') : key;
}

void drain_input(ConsoleStreams& console, char* line) {
    while (console.read_text_line(line, line_capacity) != end_of_input) {
    }
}

} // namespace

int run_pager(ConsoleStreams& console) {
    char line[line_capacity];
    int advance = full_stretch;
    int shown = 0;
    bool nonstop = false;

    show_banner(console, "Lumvark v" LUMVARK_SHORT_VERSION);

    while (console.read_text_line(line, line_capacity) != end_of_input) {
        console.write_text(line);
        if (nonstop || ++shown <= advance) continue; // no count once nonstop: no overflow

        shown = 0;
        console.write_text("-more-\r");
        int key = fold(console.read_key());
        console.write_text("      \r");
        switch (key) {
        case key_enter: advance = single_chunk; break;
        case key_space:
        case 'P': advance = full_stretch; break;
        case 'C':
        case 'N': nonstop = true; break;
        case key_escape:
        case 'Q': drain_input(console, line); return 0;
        default: break; // the next stretch is as long as the last one
        }
    }

    if (!nonstop) {
        console.write_text("-complete-\r");
        console.read_key(); // any key ends it
        console.write_text("          \r");
    }
    return 0;
}

} // namespace lumvark
