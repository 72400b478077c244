#include "pager/banner.hpp"

#include <cstring>

#include "console/console_streams.hpp"

namespace lumvark {

namespace {
constexpr char notice[] = "Copyright (C) the Lumvark authors";
constexpr char contact[] = "<lumvark.test> - <mailto:dev@lumvark.test>";
// A small filled square between blanks: the byte 0xFE in the PC code pages, U+25A0 in UTF-8.
constexpr char code_page_separator[] = " \xFE ";
constexpr char utf8_separator[] = " \xE2\x96\xA0 ";
constexpr std::size_t separator_width = 3;
constexpr std::size_t composition_size = 100;

} // namespace

void show_banner(ConsoleStreams& console, const char* title) {
    char line[composition_size];
    std::memset(line, ' ', sizeof line);

    const Characters characters = console.characters();
    console.write_text(title);
    console.write_text(characters == Characters::utf8 ? utf8_separator : code_page_separator);
    console.write_text(notice);
    console.write_text("\n");

    const std::size_t title_width =
        console.columns(title) + separator_width + console.columns(notice);
    const std::size_t contact_width = sizeof contact - 1;
    std::size_t offset =
        title_width / 2 > contact_width / 2 ? title_width / 2 - contact_width / 2 : 0;
    // A very long title must not push the contact line out of the buffer: it then starts
    // as far right as the buffer allows, with its line feed and terminator still inside.
    const std::size_t last_offset = composition_size - contact_width - 2;
    if (offset > last_offset) offset = last_offset;

    std::memcpy(line + offset, contact, contact_width);
    line[offset + contact_width] = '\n';
    line[offset + contact_width + 1] = '\0';
    console.write_text(line);
    console.write_text("\n");
}

} // namespace lumvark
