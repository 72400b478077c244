// The layer between the console streams and the handles that applies the system's
// conventions for text: where lines end in LF alone, bytes pass unchanged.
#pragma once

#include "console/platform.hpp"

namespace lumvark {

struct TextMode {
    HandleKind kind = HandleKind::regular_file;
};

// Fills `buffer` with at most `capacity` characters read from `handle`. A count of 0 is the
// end of the input; a failure is passed on.
IoResult text_mode_refill(Platform& platform, TextMode& mode, int handle, char* buffer,
                          std::size_t capacity);

// Writes all `size` characters to `handle`, continuing writes the system accepts in part.
// The count is how many of the caller's characters went out, all of them unless it failed.
IoResult text_mode_write(Platform& platform, TextMode& mode, int handle, const char* text,
                         std::size_t size);

} // namespace lumvark
