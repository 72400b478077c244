// The Windows program in a console of wine's, on a terminal of tmux's: the tests' launcher
// owns the console and starts the program in it with the standard handles asked for. Keys are
// typed at that terminal, and its screen is read back as text, since wine redraws console
// output rather than passing its bytes on.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "wine_run.hpp"

namespace lumvark::wine {

// The launcher's handles (see ../launcher.cpp): "file:", "pipe:" or "open-pipe:" with a Linux
// path, "console", "closed", "gone-pipe".
struct Launch {
    std::string input;
    std::string output = "console";
    std::string errors = "console";
    int columns = 80;
    int rows = 25;
};

// How the program ended, as the launcher saw it.
struct Report {
    bool ended = false; // false: it did not end in time
    unsigned long exit_code = 0;
    unsigned long mode_before = 0; // the console's input mode before the program started
    unsigned long mode_after = 0;  // and after it ended
};

using Screen = std::vector<std::string>; // the rows, without trailing blanks

class ConsoleSession {
  public:
    explicit ConsoleSession(const Launch& launch);
    ~ConsoleSession();
    ConsoleSession(const ConsoleSession&) = delete;
    ConsoleSession& operator=(const ConsoleSession&) = delete;

    Screen screen();
    // Waits until the screen shows what `shows` looks for, and yields whether it came.
    bool wait_for(const std::function<bool(const Screen&)>& shows);
    // Waits until the last rows that are not blank are `rows`.
    bool wait_for_bottom(const std::vector<std::string>& rows);
    // Waits until the console reads its keyboard: wine sets the terminal for single keys at
    // its first read, and a key typed before then waits in the terminal for a line's end.
    bool wait_until_console_reads();

    void press(const std::string& key); // a key by tmux's name: Space, Enter, Escape, Up, C-c
    void type(const std::string& text); // the text's bytes as typed

    Report wait_for_end();

    // The screen the last wait saw, as text, for a failure's message.
    std::string last_screen() const;

  private:
    std::vector<std::string> tmux(std::vector<std::string> arguments) const;

    TempFolder folder_;
    std::string socket_;
    std::string report_;
    Screen last_screen_;
};

// The last `count` rows down to the last row that is not blank.
std::vector<std::string> bottom(const Screen& screen, std::size_t count);

} // namespace lumvark::wine
