// The platform seam on a POSIX system: file descriptors, fstat, poll and the controlling
// terminal as the keyboard.
#pragma once

#include "platform/platform.hpp"
#include "platform/posix/key_decoder.hpp"

namespace lumvark {

class PosixPlatform final : public Platform, private KeyByteSource {
  public:
    // Takes the controlling terminal as the keyboard (see terminal.hpp for its key mode).
    PosixPlatform();
    ~PosixPlatform();
    PosixPlatform(const PosixPlatform&) = delete;
    PosixPlatform& operator=(const PosixPlatform&) = delete;

    // Gives the terminal its settings back; the destructor does it too.
    void release_keyboard();

    IoResult read(int handle, char* buffer, std::size_t size) override;
    IoResult write(int handle, const char* bytes, std::size_t size) override;
    HandleKind handle_kind(int handle) override;
    void output_reader_gone() override;
    int read_key(const ShownPrompt& prompt) override;
    bool has_keyboard() override { return keyboard_ >= 0; }
    Ready wait_for_input_or_key(int handle) override;
    FilePlace file_place(int handle) override;
    bool skip_to_end(int handle) override;
    CursorColumn cursor_column(int handle) override;
    void describe_error(int error_number, char* text, std::size_t size) override;

  private:
    int next_byte(bool wait) override;

    int keyboard_;
    KeyDecoder decoder_;
    ShownPrompt prompt_; // of the key being read
};

} // namespace lumvark
