// Turns the bytes a terminal sends for one key press into one key code.
#pragma once

namespace lumvark {

// Where the decoder gets its bytes: next_byte(true) waits as long as it takes, and
// next_byte(false) waits only briefly, for the rest of a key whose first byte has arrived.
// Both yield -1 when no byte comes.
class KeyByteSource {
  public:
    virtual int next_byte(bool wait) = 0;

  protected:
    KeyByteSource() = default;
    KeyByteSource(const KeyByteSource&) = default;
    KeyByteSource& operator=(const KeyByteSource&) = default;
    ~KeyByteSource() = default;
};

class KeyDecoder {
  public:
    // One key: its code, or keys::none when the source has no more bytes.
    int read_key(KeyByteSource& source);

    // Whether the first byte of the next key has been read already, with the last key.
    bool holds_next_byte() const { return pushed_back_ >= 0; }

  private:
    int next(KeyByteSource& source, bool wait);
    int after_escape(KeyByteSource& source, bool under_alt);
    int control_sequence(KeyByteSource& source);
    int key_starting_with(KeyByteSource& source, int byte);
    int utf8_character(KeyByteSource& source, int lead);
    int rest_of_ill_formed(KeyByteSource& source);

    int pushed_back_ = -1; // a byte read too far, the first of the next key
};

} // namespace lumvark
