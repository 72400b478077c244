// How a system writes its text files: how lines end, and how characters are encoded. The two
// go together: the CR LF systems this program follows use single-byte code pages, where a
// byte is a character and one column of the console; the LF systems use UTF-8, measured in
// the columns a terminal shows.
#pragma once

#include "console/chunks/chunk_end.hpp"
#include "console/text_mode.hpp"

namespace lumvark {

struct TextConventions {
    LineEnds line_ends;
    Characters characters;
};

inline constexpr TextConventions lf_utf8_text{LineEnds::lf, Characters::utf8};
inline constexpr TextConventions crlf_code_page_text{LineEnds::crlf, Characters::single_byte};

} // namespace lumvark
