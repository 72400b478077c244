// The controlling terminal as our keyboard. Key mode (no echo, one key at a time) is held
// from start-up to the end, or, when standard input is that same terminal, only while a key
// is read at a stop, so that the text typed as input is read as the user left the terminal.
//
// Key mode is only ever set while our process group owns the terminal, and only under an
// advisory lock on the terminal device: two pagers on one terminal (`a | lumvark | lumvark`)
// take turns, and neither ever takes the other's key mode for the settings it found. One
// that waits for the terminal asks the holder to let go (SIGURG); the holder does so at once,
// unless it is waiting for a key itself, and then as soon as that key has come, and cannot
// take the terminal back before the one that asked has had it. The terminal's own settings
// are given back on every way out, signals included.
#pragma once

#include "platform/platform.hpp"

namespace lumvark::terminal {

// Opens the controlling terminal on a descriptor above the three standard ones, arranges
// for its settings to be restored however the process ends, and puts it in key mode unless
// standard input reads from it or another pager holds it. Yields its descriptor, or -1 when
// the process has no controlling terminal (no keyboard to ask).
int take_keyboard();

// Around the reading of one key: key mode is made sure of before (waiting for the terminal
// if another pager holds it), and given up after when it is held only for keys or another
// pager waits. While the key is awaited, a signal that ends the program erases `prompt`
// first, and a continue in the foreground asks for it to be shown again.
void begin_key(const ShownPrompt& prompt);
void end_key();

// Whether the program was continued in the foreground since the key was begun: the prompt
// is to be shown again. Asking clears it.
bool take_continued_at_stop();

// Whether key mode is ours now, so that keys can be read at once.
bool holds_key_mode();

// Whether standard input reads from the keyboard's own terminal.
bool input_is_keyboard();

// Gives the terminal back its settings and closes it. Safe to call more than once.
void give_back_keyboard();

} // namespace lumvark::terminal
