// The line-end conventions of the system this program is built for. On OS/2 text files end
// their lines in CR LF; building with LUMVARK_CRLF_TEXT defined applies those conventions on
// any system, so that they can be run and tested here.
#pragma once

#include "console/text_mode.hpp"

namespace lumvark {

#if defined(__OS2__) || defined(LUMVARK_CRLF_TEXT)
inline constexpr LineEnds native_line_ends = LineEnds::crlf;
#else
inline constexpr LineEnds native_line_ends = LineEnds::lf;
#endif

} // namespace lumvark
