// Turns the console's key records into the key codes of key_codes.hpp, the same codes a
// terminal's bytes give on other systems: a character its code, a cursor or function key
// its code of its own, Alt with a key alt + the key's code.
#pragma once

#include <cstdint>

namespace lumvark {

// The parts of a console key record that decide the key, as plain data.
struct KeyRecord {
    bool down = true;
    std::uint16_t repeat = 1;
    std::uint16_t virtual_key = 0;
    char16_t character = 0;      // UTF-16: a character beyond U+FFFF comes in two records
    std::uint32_t modifiers = 0; // the console's control key state
};

class KeyRecordDecoder {
  public:
    // Whether the record stands for a key, or half of one; key-up records and the modifier
    // and lock keys alone do not.
    static bool gives_key(const KeyRecord& record);

    // Takes one record read from the console.
    void take(const KeyRecord& record);

    // The next key of the records taken, or keys::none when they hold no more.
    int next_key();

    // Whether next_key() has a key to give without another record.
    bool holds_key() const { return lone_surrogate_ || repeats_ != 0; }

  private:
    char16_t high_surrogate_ = 0; // the first half of a character, awaiting its second
    bool lone_surrogate_ = false; // a first half whose second never came, for a key of its own
    int key_ = 0;
    unsigned repeats_ = 0; // how many more times key_ is to be given
};

} // namespace lumvark
