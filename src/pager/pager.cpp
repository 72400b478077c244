#include "pager/pager.hpp"

#include "console/console_streams.hpp"
#include "pager/banner.hpp"
#include "version.hpp"

namespace lumvark {

namespace {

constexpr int full_stretch = 22; // a stretch is advance + 1 chunks
constexpr int single_chunk = 0;

constexpr int key_enter = 13;
constexpr int key_escape = 27;
constexpr int key_space = 32;

// The prompts and the blanks that erase them: CR, no LF, so the next output overwrites them.
constexpr char more_prompt[] = "-more-\r";
constexpr char more_erase[] = "      \r";
constexpr char complete_prompt[] = "-complete-\r";
constexpr char complete_erase[] = "          \r";

template <std::size_t size> void write_fixed(ConsoleStreams& console, const char (&text)[size]) {
    console.write_text(text, size - 1); // its length is known: no need to measure it
}

int fold(int key) {
    return key >= 'a' && key <= 'z' ? key - ('a' - 'A') : key;
}

} // namespace

int run_pager(ConsoleStreams& console) {
    char line[line_buffer_size];
    int advance = full_stretch;
    int shown = 0;
    bool nonstop = false;

    show_banner(console, "Lumvark v" LUMVARK_SHORT_VERSION);

    for (;;) {
        std::ptrdiff_t length = console.read_text_line(line, line_buffer_size);
        if (length == end_of_input) break;
        // Whole, with its length: a NUL in the input is a character like any other.
        console.write_text(line, static_cast<std::size_t>(length));
        if (nonstop || ++shown <= advance) continue; // no count once nonstop: no overflow

        shown = 0;
        write_fixed(console, more_prompt);
        int key = fold(console.read_key());
        write_fixed(console, more_erase);
        switch (key) {
        case key_enter: advance = single_chunk; break;
        case key_space:
        case 'P': advance = full_stretch; break;
        case 'C':
        case 'N': nonstop = true; break;
        case key_escape:
        case 'Q': console.discard_input(); return 0;
        default: break; // the next stretch is as long as the last one
        }
    }

    if (!nonstop) {
        write_fixed(console, complete_prompt);
        console.read_key(); // any key ends it
        write_fixed(console, complete_erase);
    }
    return 0;
}

} // namespace lumvark
