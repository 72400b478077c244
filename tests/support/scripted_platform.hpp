// A stand-in for the operating system that plays back a script: input delivered in the
// pieces chosen, interruptions and failures where they are wanted, writes accepted in part,
// keys from a list. What was written is kept for the test to compare.
#pragma once

#include <cstddef>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace lumvark::testing {

struct ReadStep {
    std::string bytes;             // delivered by one read (in smaller pieces if asked for less)
    IoError error = IoError::none; // or this error instead
    int error_number = 0;          // the system's number for it
};

inline ReadStep data(std::string bytes) {
    return {std::move(bytes), IoError::none};
}
inline ReadStep fail(IoError error, int error_number = 0) {
    return {{}, error, error_number};
}

inline constexpr int failure_mark = -1;

class ScriptedPlatform final : public Platform {
  public:
    HandleKind input_kind = HandleKind::pipe;
    HandleKind output_kind = HandleKind::regular_file;
    std::deque<ReadStep> reads; // once empty, every read is the end of the input
    std::deque<int> keys;       // once empty, read_key yields -1
    // While the input is drained, a key is pressed once this many reads are done (-1: never).
    int key_pressed_after_reads = -1;
    CursorColumn cursor = CursorColumn::unknown; // as a console would tell it
    std::size_t write_limit = 0;                 // accept at most this many bytes a write (0: all)
    std::deque<std::size_t> accepted; // per write while any are left: accept at most this many
    std::deque<IoError> write_errors; // one is taken per write while any are left (none: succeed)
    int write_error_number = 0;       // the system's number for those errors
    std::int64_t file_size = -1;      // for file_place: a regular file of this size (-1: unknown)

    std::string written;                  // every byte the system accepted on handle 1
    std::string errors;                   // and on handle 2, standard error
    std::vector<std::size_t> write_sizes; // bytes asked for in each write call
    std::vector<std::size_t> read_sizes;  // bytes asked for in each read call
    std::vector<int> delivered; // every byte read handed out, and failure_mark for each failure
    int readers_gone = 0;       // output_reader_gone() calls
    int keys_read = 0;
    std::vector<std::size_t> written_at_key; // size of `written` as each key was read
    std::vector<ShownPrompt> prompts_at_key; // what each key read was told was on the screen
    std::int64_t position = 0;               // bytes delivered so far, the file position
    int skips = 0;                           // calls of skip_to_end that succeeded

    IoResult read(int, char* buffer, std::size_t size) override {
        read_sizes.push_back(size);
        if (reads.empty()) return {0, IoError::none};
        ReadStep& step = reads.front();
        if (step.error != IoError::none) {
            IoResult result{0, step.error, step.error_number};
            reads.pop_front();
            if (result.error == IoError::failed) delivered.push_back(failure_mark);
            return result;
        }
        std::size_t count = step.bytes.size() < size ? step.bytes.size() : size;
        step.bytes.copy(buffer, count);
        for (std::size_t i = 0; i < count; ++i)
            delivered.push_back(static_cast<unsigned char>(buffer[i]));
        step.bytes.erase(0, count);
        if (step.bytes.empty()) reads.pop_front();
        position += static_cast<std::int64_t>(count);
        return {count, IoError::none};
    }

    IoResult write(int handle, const char* bytes, std::size_t size) override {
        if (handle == 2) {
            errors.append(bytes, size);
            return {size, IoError::none};
        }
        write_sizes.push_back(size);
        if (!write_errors.empty()) {
            IoError error = write_errors.front();
            write_errors.pop_front();
            if (error != IoError::none) return {0, error, write_error_number};
        }
        std::size_t count = write_limit != 0 && write_limit < size ? write_limit : size;
        if (!accepted.empty()) {
            count = accepted.front() < size ? accepted.front() : size;
            accepted.pop_front();
        }
        written.append(bytes, count);
        return {count, IoError::none};
    }

    HandleKind handle_kind(int handle) override { return handle == 0 ? input_kind : output_kind; }
    bool keyboard = true; // with one, the keys say what it does
    bool has_keyboard() override { return keyboard; }
    void output_reader_gone() override { ++readers_gone; }

    int read_key(const ShownPrompt& prompt) override {
        ++keys_read;
        written_at_key.push_back(written.size());
        prompts_at_key.push_back(prompt);
        if (keys.empty()) return -1;
        int key = keys.front();
        keys.pop_front();
        return key;
    }

    Ready wait_for_input_or_key(int) override {
        if (key_pressed_after_reads < 0 ||
            static_cast<int>(read_sizes.size()) < key_pressed_after_reads)
            return Ready::input;
        key_pressed_after_reads = -1;
        return Ready::key;
    }

    CursorColumn cursor_column(int) override { return cursor; }

    void describe_error(int error_number, char* text, std::size_t size) override {
        std::strncpy(text, ("error " + std::to_string(error_number)).c_str(), size - 1);
        text[size - 1] = '\0';
    }

    FilePlace file_place(int) override {
        if (file_size < 0) return {};
        return {true, position, file_size};
    }

    // A file of known size is skipped over: what was left of it is never read.
    bool skip_to_end(int) override {
        if (file_size < 0 || input_kind != HandleKind::regular_file) return false;
        reads.clear();
        position = file_size;
        ++skips;
        return true;
    }
};

} // namespace lumvark::testing
