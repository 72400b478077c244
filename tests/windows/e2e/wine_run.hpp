// Runs the Windows program under wine, and the Linux CR LF program beside it, with no console
// or terminal at all: standard input from a file or a pipe, standard output to a file or a
// pipe, standard error to a file. Also what the console tests need to start tmux and wine.
#pragma once

#include <string>
#include <vector>

namespace lumvark::wine {

// The programs, as the test run names them in its environment: the Windows program, the
// tests' launcher (both run under wine), and the Linux program with CR LF text.
std::string windows_program();
std::string launcher();
std::string linux_crlf_program();

// A Linux path as Windows programs under wine name it.
std::string windows_path(const std::string& path);

enum class Through { file, pipe };

struct Run {
    std::vector<std::string> command;
    // The input, in the pieces a pipe gets it in: each piece once the program has taken all
    // of the one before. A file holds them all.
    std::vector<std::string> input;
    Through input_through = Through::file;
    Through output_through = Through::file;
    std::string output_file;  // an existing file to write to instead, such as /dev/full
    bool reader_gone = false; // the output pipe's reading end closed before the program starts
};

struct Outcome {
    int status = -1; // the wait status; -1 when the program did not end in time
    std::string output;
    std::string errors;
};

Outcome run(const Run& run);

std::vector<std::string> under_wine(const std::string& windows_program);

// Runs a helper command to its end and yields what it wrote to standard output.
std::string output_of(const std::vector<std::string>& command);

// A folder of its own, gone with the object.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Writes `contents` into the file `name`, and yields its path.
    std::string write(const std::string& name, const std::string& contents) const;

  private:
    std::string path_;
};

std::string read_file(const std::string& path);

} // namespace lumvark::wine
