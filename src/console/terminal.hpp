// The controlling terminal as our keyboard. Key mode (no echo, one key at a time) is held
// from start-up to the end, or, when standard input is that same terminal, only while a key
// is read at a stop, so that the text typed as input is read as the user left the terminal.
// Key mode is only ever set while our process group owns the terminal, and the terminal's
// own settings are given back on every way out, signals included.
#pragma once

namespace lumvark::terminal {

// Opens the controlling terminal on a descriptor above the three standard ones, arranges
// for its settings to be restored however the process ends, and puts it in key mode unless
// standard input reads from it. Yields its descriptor, or -1 when the process has no
// controlling terminal (no keyboard to ask).
int take_keyboard();

// Around the reading of one key: key mode is made sure of before, and given up after when
// it is held only for keys.
void begin_key();
void end_key();

// Gives the terminal back its settings and closes it. Safe to call more than once.
void give_back_keyboard();

} // namespace lumvark::terminal
