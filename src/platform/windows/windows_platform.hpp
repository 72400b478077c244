// The platform seam on Windows: the standard handles, ReadFile and WriteFile in binary (the
// text mode above does the translation, never the C runtime), and the console's keyboard
// through CONIN$. No system header here: the handles are kept as the pointers they are.
#pragma once

#include "platform/platform.hpp"
#include "platform/windows/key_records.hpp"

namespace lumvark {

class WindowsPlatform final : public Platform {
  public:
    // Takes the console's keyboard, if there is a console (see console_keyboard.hpp).
    WindowsPlatform();
    ~WindowsPlatform();
    WindowsPlatform(const WindowsPlatform&) = delete;
    WindowsPlatform& operator=(const WindowsPlatform&) = delete;

    // Gives the console its mode back; the destructor does it too.
    void release_keyboard();

    IoResult read(int handle, char* buffer, std::size_t size) override;
    IoResult write(int handle, const char* bytes, std::size_t size) override;
    HandleKind handle_kind(int handle) override;
    void output_reader_gone() override;
    int read_key(const ShownPrompt& prompt) override;
    bool has_keyboard() override { return keyboard_ != nullptr; }
    Ready wait_for_input_or_key(int handle) override;
    FilePlace file_place(int handle) override;
    bool skip_to_end(int handle) override;
    CursorColumn cursor_column(int handle) override;
    void describe_error(int error_number, char* text, std::size_t size) override;

  private:
    void* system_handle(int handle) const;
    bool key_waiting();

    void* standard_[3];     // input, output, error, as GetStdHandle gave them
    bool input_is_console_; // standard input reads from the console's keyboard
    void* keyboard_;        // CONIN$, or null without a console
    KeyRecordDecoder decoder_;
};

} // namespace lumvark
