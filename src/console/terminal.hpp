// The controlling terminal as our keyboard: key mode from start-up to the end, and the
// terminal's own settings given back on every way out, signals included.
#pragma once

namespace lumvark::terminal {

// Opens the controlling terminal, arranges for its settings to be restored however the
// process ends, and puts it in key mode. Yields its descriptor, or -1 when the process has
// no controlling terminal (no keyboard to ask).
int take_keyboard();

// Gives the terminal back its settings. Safe to call more than once, and from a signal.
void give_back_keyboard();

} // namespace lumvark::terminal
