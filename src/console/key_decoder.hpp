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

  private:
    int next(KeyByteSource& source, bool wait);
    int escape_sequence(KeyByteSource& source);
    int utf8_character(KeyByteSource& source, int lead);

    int pushed_back_ = -1; // a byte read too far, the first of the next key
};

} // namespace lumvark
