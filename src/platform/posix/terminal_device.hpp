// Finding and opening terminals without disturbing the standard handles.
#pragma once

namespace lumvark::terminal {

// Opens `path` (close-on-exec) on a descriptor of 3 or above: when standard input, output or
// error is closed, a terminal must not take its place and become the text or receive it.
// Yields -1 when it cannot be opened.
int open_above_standard_handles(const char* path, int flags);

// Opens the device of the terminal that `tty` reaches, for its advisory lock. Through
// /dev/tty every terminal is the one file /dev/tty: a lock there would make pagers on
// different terminals wait for each other, so the lock goes on the device itself
// (/dev/pts/3, /dev/tty1), which the terminal names by its device number. -1 if not found.
int open_terminal_device(int tty);

} // namespace lumvark::terminal
