// The layer between the console streams and the handles that applies the system's
// conventions for text files. Where lines end in CR LF, CR LF comes in as LF, a Ctrl-Z that
// is the last byte of a file ends it, and LF goes out as CR LF. Where lines end in LF alone,
// bytes pass unchanged and Ctrl-Z is an ordinary character.
#pragma once

#include "platform/platform.hpp"

namespace lumvark {

enum class LineEnds { lf, crlf };

// What the text mode keeps for one handle.
struct TextMode {
    HandleKind kind = HandleKind::regular_file;
    LineEnds line_ends = LineEnds::lf;
    int held_back = -1;          // a byte read but not yet delivered, or -1
    bool at_end_of_file = false; // nothing follows: the file's closing Ctrl-Z was dropped, or
                                 // the end was read behind a CR
    bool failed = false;         // a read failed behind a held-back byte, which went out first
    int failure_number = 0;      // and the system's number for that failure
};

// Fills `buffer` with at most `capacity` translated characters read from `handle`. A count
// of 0 is the end of the input; a failure is passed on.
IoResult text_mode_refill(Platform& platform, TextMode& mode, int handle, char* buffer,
                          std::size_t capacity);

// Writes all `size` characters to `handle`, continuing writes the system accepts in part.
// The count is how many of the caller's characters went out (added CRs not counted): all of
// them, unless it failed.
IoResult text_mode_write(Platform& platform, TextMode& mode, int handle, const char* text,
                         std::size_t size);

} // namespace lumvark
