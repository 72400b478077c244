// The text conventions of the system this program is built for. On OS/2 and Windows text
// files end their lines in CR LF and hold one byte per character; building with
// LUMVARK_CRLF_TEXT defined applies those conventions on any system, so that they can be run
// and tested here.
#pragma once

#include "console/text_conventions.hpp"

namespace lumvark {

#if defined(__OS2__) || defined(_WIN32) || defined(LUMVARK_CRLF_TEXT)
inline constexpr TextConventions native_text = crlf_code_page_text;
#else
static_assert(LUMVARK_UTF8, "this system's text is UTF-8: build with LUMVARK_UTF8");
inline constexpr TextConventions native_text = lf_utf8_text;
#endif

} // namespace lumvark
