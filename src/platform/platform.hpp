// The seam between the console streams and the operating system: the few services the
// streams need, each a plain call that returns a result. Each system has its own
// implementation beneath this folder (posix/, windows/); tests substitute a scripted one.
// Nothing here names a system: a failure is the system's own code, which only the platform
// that gave it can put into words.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lumvark {

// `not_open`: the handle was closed, or never given, when the program started.
enum class HandleKind { regular_file, pipe, character_device, not_open };

enum class IoError {
    none,
    reader_gone, // the reading end of the output pipe is gone
    failed,      // anything else
};

struct IoResult {
    std::size_t count = 0; // bytes transferred when error is none; 0 on input means its end
    IoError error = IoError::none;
    int error_number = 0; // the system's own code for a failure (0: it gave none)
};

// Where a handle's file position and size stand, for the rule about a closing Ctrl-Z.
struct FilePlace {
    bool known = false;
    std::int64_t position = 0;
    std::int64_t size = 0;
};

// A prompt on the screen while its key is awaited. The platform shows it again when the
// program is continued at the stop, and erases it when a signal ends the program there.
// Both are empty when standard output is not a terminal.
struct ShownPrompt {
    const char* text = "";
    std::size_t size = 0;
    const char* erasure = "";
    std::size_t erasure_size = 0;
};

// Where the cursor of a console stands, where the console can tell.
enum class CursorColumn { unknown, first, other };

// What came first while the input was awaited.
enum class Ready { input, key };

class Platform {
  public:
    // Reads at most `size` bytes, waiting as long as it takes: a signal, or a handle set not
    // to wait, never shows as a failure. A count of 0 is the end of the input.
    virtual IoResult read(int handle, char* buffer, std::size_t size) = 0;
    // Writes at most `size` bytes, waiting as long as it takes; the count may be short, and
    // the caller goes on with the rest.
    virtual IoResult write(int handle, const char* bytes, std::size_t size) = 0;
    virtual HandleKind handle_kind(int handle) = 0;
    // The reader of standard output has gone: what the system does to a program that writes
    // to nobody. It may end the program; if it returns, the write is a failure.
    virtual void output_reader_gone() = 0;
    // One key from the keyboard, never from standard input; see key_codes.hpp.
    virtual int read_key(const ShownPrompt& prompt) = 0;
    // Whether there is a keyboard. Without one, read_key yields keys::none at once, now and
    // ever after: there is no need to ask it.
    virtual bool has_keyboard() = 0;
    // Waits until `handle` has input, or a key has been pressed, whichever comes first; but
    // where both have, an input whose writer has gone comes first.
    virtual Ready wait_for_input_or_key(int handle) = 0;
    // The handle's current position and size, leaving the position where it was.
    virtual FilePlace file_place(int handle) = 0;
    // Moves a file's position to its end, as reading all of it would; false if it cannot.
    virtual bool skip_to_end(int handle) = 0;
    // Where the cursor of the console on `handle` stands, if the console says.
    virtual CursorColumn cursor_column(int handle) = 0;
    // The system's own words for a failure's code, NUL-terminated, at most `size` bytes; for
    // 0, its words for a failure of input or output.
    virtual void describe_error(int error_number, char* text, std::size_t size) = 0;

  protected:
    Platform() = default;
    Platform(const Platform&) = default;
    Platform& operator=(const Platform&) = default;
    ~Platform() = default;
};

} // namespace lumvark
