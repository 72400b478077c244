// Runs the built program as a user would: a pseudo-terminal as its controlling terminal
// (the keyboard), a pipe or a file as standard input, and the terminal, a file or a pipe as
// standard output. Keys are typed only once the program waits for one.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>
#include <termios.h>
#include <vector>

namespace lumvark::e2e {

// `closed`: the handle is not open when the program starts. Input::terminal: standard input
// reads from the program's controlling terminal, as when nothing is redirected.
// Output::named: the existing file output_file, such as /dev/full. Output::packets: a socket
// that keeps each write apart, so that the size of every write can be seen.
enum class Input { pipe, file, terminal, closed };
enum class Output { terminal, file, pipe, closed, named, packets };

struct Options {
    std::string binary;
    Input input = Input::pipe;
    std::string input_file; // with Input::file
    Output output = Output::terminal;
    std::string output_file; // with Output::named, such as /dev/full
    bool controlling_terminal = true;
    bool sigpipe_ignored = false;   // as the program inherits it
    bool nonblocking_input = false; // the input pipe set not to wait
    std::string typed_before_start; // keys typed at the terminal before the program starts
    // Started as a shell starts a job: in a process group of its own, the terminal's
    // foreground, under a parent in the same session that sees it stop (Ctrl-Z).
    bool job_control = false;
    // Instead of the binary alone: a command line for /bin/sh, such as a pipeline, in which
    // $LUMVARK names the binary.
    std::string shell_command;
    unsigned short columns = 80; // of the terminal
};

class Session {
  public:
    explicit Session(Options options);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Writes into the input pipe, reading the program's output meanwhile. False if the
    // pipe was broken.
    bool feed(std::string_view bytes);
    void close_input();
    int input_pipe() const { return input_; } // for a producer of our own to inherit
    // Stops reading the output pipe and closes it, as a reader that goes away.
    void close_output();

    // Blocks until the program waits for a key (true), or ends or times out (false); all it
    // wrote before is then in terminal() and output(). With a shell command: until any of
    // its processes does, and, unless `waiting_their_turn` is -1, exactly that many others
    // wait for their turn at the terminal.
    bool wait_for_key_read(int waiting_their_turn = -1);
    pid_t key_reader() const { return key_reader_; } // the process whose key read was awaited
    // Blocks until the program waits on its input; with a shell command, any of its processes.
    bool wait_for_input_read();
    void type(std::string_view keys);

    // With job control: waits until the program has stopped; then lets it go on, back in the
    // terminal's foreground (`fg`), or in the background with the terminal kept by the shell
    // (`bg`).
    bool wait_until_stopped();
    void continue_in_foreground();
    void continue_in_background();
    // Sets the terminal's settings, as a shell does for its own editing while it holds it.
    void set_terminal_settings(const termios& settings);

    // Blocks until the terminal has received exactly `expected` (true), or times out.
    bool wait_until_terminal_shows(std::string_view expected);
    // Blocks until the pipe or file output has grown to at least `size` bytes.
    bool wait_until_output_holds(std::size_t size);
    // Blocks until the keyboard's settings are in key mode (true) or not (false).
    bool wait_until_key_mode(bool wanted);

    // Waits for the program to end and yields its wait status (-1 on time-out).
    int wait();
    bool running();

    const std::string& terminal() const { return terminal_; } // as the terminal received it
    std::string output();                                     // from the pipe or the file
    const std::vector<std::size_t>& write_sizes() const { return write_sizes_; } // packets
    std::string errors(); // what it wrote to standard error
    // With Input::file: where the input's file position stands, shared with the program as a
    // shell shares it among the commands of `(lumvark; cat) < file`.
    long input_position() const;
    termios terminal_settings() const; // the keyboard's, now
    // As the program found them: read before it was let go, since it may take key mode at once.
    const termios& settings_at_start() const { return settings_at_start_; }
    pid_t pid() const { return pid_; }

  private:
    void pump(int timeout_ms);
    void drain();
    bool read_packets();
    bool blocked_reading(pid_t pid, bool keyboard);
    bool any_blocked_reading_a_key(int waiting_their_turn);
    bool any_blocked_reading_input();
    long reads_done(); // read calls the program's processes have completed

    long reads_when_typed_ = -1;
    pid_t key_reader_ = -1; // the process last seen waiting for a key

    Options options_;
    pid_t pid_ = -1;    // the program
    pid_t waited_ = -1; // the process whose end is the program's: itself, or its shell
    int from_shell_ = -1;
    int to_shell_ = -1;
    int master_ = -1;
    bool terminal_open_ = true; // until the program and its children have all let go of it
    int input_ = -1;            // our end of the input pipe
    int output_ = -1;           // our end of the output pipe
    std::string output_path_;
    std::string error_path_;
    int input_file_ = -1; // our own descriptor of the program's input file
    std::string terminal_;
    std::string piped_;
    std::vector<std::size_t> write_sizes_;
    int status_ = -1;
    termios settings_at_start_{};
    bool exited_ = false;
};

// The bytes a terminal receives for `text`: its driver turns each LF into CR LF.
std::string on_terminal(std::string_view text);

// Two sets of terminal settings are the same in every flag and control character.
bool same_settings(const termios& a, const termios& b);

} // namespace lumvark::e2e
