// The console's keyboard, read through CONIN$ apart from standard input. Key mode (one key
// at a time, no echo) is held from start-up to the end, or, when standard input reads from
// the console itself, only while a key is read at a stop, so that the text typed as input is
// read as the user left the console. The mode as found is given back on every way out: the
// end, Ctrl-C, Ctrl-Break, the console window closed, the session ending.
#pragma once

#include "platform/platform.hpp"

namespace lumvark::console_keyboard {

// Opens CONIN$ and arranges for its mode to be given back however the process ends. Yields
// its handle, or null when the process has no console (no keyboard to ask).
void* take_keyboard();

// Around the reading of one key: key mode made sure of before, and given up after where it
// is held only for keys. While the key is awaited, an event that ends the program erases
// `prompt` first.
void begin_key(const ShownPrompt& prompt);
void end_key();

// Whether key mode is held now, so that keys are read as they are pressed.
bool holds_key_mode();

// Gives the console its mode back and closes CONIN$. Safe to call more than once.
void give_back_keyboard();

} // namespace lumvark::console_keyboard
