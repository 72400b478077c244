// Every read and write the console streams make goes through these two calls, so that a
// signal or a handle set not to wait is dealt with in one place and never shows as a failure.
#pragma once

#include "console/platform.hpp"

namespace lumvark {

// Reads at most `size` bytes: an interrupted read is issued again, and a handle set not to
// wait is waited for, so the result is data, the end of the input (count 0) or a failure.
IoResult read_handle(Platform& platform, int handle, char* buffer, std::size_t size);

// One write of at most `size` bytes, issued again after an interruption or a wait; the count
// may be short, and the caller continues with the rest.
IoResult write_handle(Platform& platform, int handle, const char* bytes, std::size_t size);

} // namespace lumvark
