// What the end-to-end tests share: the texts the program writes, input lines, files.
#pragma once

#include <fstream>
#include <initializer_list>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "session.hpp"
#include "version.hpp"

namespace lumvark::e2e {

// The banner of each program: its square is U+25A0 in UTF-8, and 0xFE in the code page that
// goes with CR LF line ends (written there with CR LF, as all its lines).
inline const std::string title = "Lumvark v" LUMVARK_SHORT_VERSION; // the version from the build
inline const std::string banner = title + " \xE2\x96\xA0 Copyright (C) the Lumvark authors\n"
                                          "   <lumvark.test> - <mailto:dev@lumvark.test>\n\n";
inline const std::string crlf_banner = title + " \xFE Copyright (C) the Lumvark authors\n"
                                               "   <lumvark.test> - <mailto:dev@lumvark.test>\n\n";
inline const std::string more = "-more-\r";
inline const std::string erase_more = "      \r";
inline const std::string complete = "-complete-\r";
inline const std::string erase_complete = "          \r";

inline std::string repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

inline std::string lines(int first, int last) {
    std::string text;
    for (int i = first; i <= last; ++i)
        text += "line " + std::to_string(i) + "\n";
    return text;
}

// A file under /tmp that is gone with the test.
class TempFile {
  public:
    explicit TempFile(const std::string& contents) {
        char name[] = "/tmp/lumvark-input-XXXXXX";
        int fd = mkstemp(name);
        path_ = name;
        std::ofstream(path_, std::ios::binary) << contents;
        close(fd);
    }
    ~TempFile() { unlink(path_.c_str()); }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

inline Options options(Input input, Output output, const std::string& input_file = {},
                       const char* binary = LUMVARK_BINARY) {
    Options o;
    o.binary = binary;
    o.input = input;
    o.output = output;
    o.input_file = input_file;
    return o;
}

// Pages `lines(1, 200)` from a file to the terminal and answers the stops with `keys`, one
// each, the last of which must end the program: yields what the terminal showed, or "" when
// the program did not stop for every key or end with status 0.
inline std::string terminal_after_keys(std::initializer_list<const char*> keys) {
    TempFile file(lines(1, 200));
    Session session(options(Input::file, Output::terminal, file.path()));
    for (const char* key : keys) {
        if (!session.wait_for_key_read()) return "";
        session.type(key);
    }
    int status = session.wait();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "";
    return session.terminal();
}

inline bool exited_with(int status, int code) {
    return WIFEXITED(status) && WEXITSTATUS(status) == code;
}
inline bool killed_by(int status, int signal_number) {
    return WIFSIGNALED(status) && WTERMSIG(status) == signal_number;
}

} // namespace lumvark::e2e
