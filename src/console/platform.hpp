// The seam between the console streams and the operating system: the few services the
// streams need, each a plain call that returns a result. The real implementation lives in
// posix_platform.*; tests substitute a scripted one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lumvark {

// `not_open`: the handle was closed when the program started.
enum class HandleKind { regular_file, pipe, character_device, not_open };

enum class IoError {
    none,
    interrupted, // a signal arrived before anything was transferred; issue the call again
    would_block, // the handle is set not to wait and is not ready; wait, then issue it again
    broken_pipe, // the reading end of the output pipe is gone
    failed,      // anything else
};

struct IoResult {
    std::size_t count = 0; // bytes transferred when error is none; 0 on input means its end
    IoError error = IoError::none;
    int error_number = 0; // the system's own number for a failure (errno), for the message
};

enum class Direction { input, output };

// Where a handle's file position and size stand, for the rule about a closing Ctrl-Z.
struct FilePlace {
    bool known = false;
    std::int64_t position = 0;
    std::int64_t size = 0;
};

class Platform {
  public:
    virtual IoResult read(int handle, char* buffer, std::size_t size) = 0;
    virtual IoResult write(int handle, const char* bytes, std::size_t size) = 0;
    virtual HandleKind handle_kind(int handle) = 0;
    virtual void raise_signal(int signal_number) = 0;
    // One key from the keyboard, never from standard input; see key_codes.hpp.
    virtual int read_key() = 0;
    // Blocks until a handle that answered would_block is ready in that direction.
    virtual void wait_until_ready(int handle, Direction direction) = 0;
    // The handle's current position and size, leaving the position where it was.
    virtual FilePlace file_place(int handle) = 0;
    // Moves a file's position to its end, as reading all of it would; false if it cannot.
    virtual bool skip_to_end(int handle) = 0;

  protected:
    Platform() = default;
    Platform(const Platform&) = default;
    Platform& operator=(const Platform&) = default;
    ~Platform() = default;
};

} // namespace lumvark
