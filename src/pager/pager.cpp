#include "pager/pager.hpp"

#include <cstdint>
#include <string_view>

#include "console/console_streams.hpp"
#include "pager/banner.hpp"
#include "platform/key_codes.hpp"
#include "version.hpp"

namespace lumvark {

namespace {

constexpr int full_stretch = 22; // a stretch is advance + 1 chunks
constexpr int single_chunk = 0;
constexpr std::size_t all_chunks = SIZE_MAX;

constexpr int key_enter = 13;
constexpr int key_escape = 27;
constexpr int key_space = 32;

// The prompts and the blanks that erase them: CR, no LF, so the next output overwrites them.
constexpr Prompt more_prompt{"-more-\r", "      \r"};
constexpr Prompt complete_prompt{"-complete-\r", "          \r"};

int fold(int key) {
    return key >= 'a' && key <= 'z' ? key - ('a' - 'A') : key;
}

bool quits(int folded_key) {
    return folded_key == key_escape || folded_key == 'Q';
}

// The rest of the input is read and thrown away, so that the program writing it is not cut
// off; a second quit key ends that at once.
void quit(ConsoleStreams& console) {
    for (;;) {
        int key = console.discard_input();
        if (key == keys::none || quits(fold(key))) return;
    }
}

// Without a keyboard no key ever comes, and every stop shows its prompt and goes on with a
// stretch as long: in a loop of its own, which spares each stop the handling of a key.
void page_without_keys(ConsoleStreams& console) {
    constexpr auto stretch = static_cast<std::size_t>(full_stretch + 1);
    while (console.pass_chunks(stretch) == stretch && !console.output_failure().failed)
        console.read_key(more_prompt);
}

} // namespace

int run_pager(ConsoleStreams& console) {
    int advance = full_stretch;
    int shown = 0;
    bool nonstop = false;

    show_banner(console, "Lumvark v" LUMVARK_SHORT_VERSION);
    if (!console.keyboard() && !console.output_failure().failed) page_without_keys(console);

    // Once standard output has failed nothing can be shown any more: no stop, no drain.
    // Without a keyboard the pages have gone by already.
    while (console.keyboard() && !console.output_failure().failed) {
        if (nonstop) { // no count once nonstop: no overflow
            if (console.pass_chunks(all_chunks) == 0) return 0;
            continue;
        }
        std::size_t passed = console.pass_chunks(static_cast<std::size_t>(advance + 1 - shown));
        if (passed == 0) break;
        shown += static_cast<int>(passed);
        if (shown <= advance || console.output_failure().failed) continue;

        shown = 0;
        switch (fold(console.read_key(more_prompt))) {
        case key_enter: advance = single_chunk; break;
        case key_space:
        case 'P': advance = full_stretch; break;
        case 'C':
        case 'N': nonstop = true; break;
        case key_escape:
        case 'Q': quit(console); return 0;
        default: break; // the next stretch is as long as the last one
        }
    }

    if (!nonstop && !console.output_failure().failed)
        console.read_key(complete_prompt); // any key ends it
    return 0;
}

} // namespace lumvark
