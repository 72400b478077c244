// The platform seam on a POSIX system: file descriptors, fstat, poll and the controlling
// terminal as the keyboard.
#pragma once

#include "console/key_decoder.hpp"
#include "console/platform.hpp"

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
    void raise_signal(int signal_number) override;
    int read_key() override;
    void wait_until_ready(int handle, Direction direction) override;
    FilePlace file_place(int handle) override;
    bool skip_to_end(int handle) override;

  private:
    int next_byte(bool wait) override;

    int keyboard_;
    KeyDecoder decoder_;
};

} // namespace lumvark
