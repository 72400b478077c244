#include "console/text_mode.hpp"

#include <algorithm>
#include <cstring>

namespace lumvark {

namespace {

constexpr char carriage_return = '\r';
constexpr char line_feed = '\n';
constexpr char ctrl_z = 26;
constexpr std::size_t output_piece = 1024;

// A Ctrl-Z just read from a regular file ends it when nothing follows it in the file.
bool closes_file(Platform& platform, const TextMode& mode, int handle, char byte) {
    if (byte != ctrl_z || mode.kind != HandleKind::regular_file) return false;
    FilePlace place = platform.file_place(handle);
    return place.known && place.position == place.size;
}

// Removes the CR of every CR LF in place; a CR that ends the piece is held back for the
// byte that follows it, unless nothing can follow. Yields the new length.
std::size_t translate_line_ends(TextMode& mode, char* piece, std::size_t length,
                                bool more_may_follow) {
    char* out = piece;
    const char* in = piece;
    const char* end = piece + length;
    while (in < end) {
        const char* cr = static_cast<const char*>(
            std::memchr(in, carriage_return, static_cast<std::size_t>(end - in)));
        const char* run_end = cr ? cr : end;
        std::memmove(out, in, static_cast<std::size_t>(run_end - in));
        out += run_end - in;
        if (!cr) break;
        in = cr + 1;
        if (in == end && more_may_follow) {
            mode.held_back = carriage_return;
            break;
        }
        if (in == end || *in != line_feed) *out++ = carriage_return;
    }
    return static_cast<std::size_t>(out - piece);
}

IoResult refill_translated(Platform& platform, TextMode& mode, int handle, char* buffer,
                           std::size_t capacity) {
    if (mode.at_end_of_file) return {0, IoError::none};
    if (mode.failed) return {0, IoError::failed, mode.failure_number};
    std::size_t length = 0;
    if (mode.held_back >= 0) {
        buffer[length++] = static_cast<char>(mode.held_back);
        mode.held_back = -1;
    }
    IoResult result = platform.read(handle, buffer + length, capacity - length);
    if (result.error != IoError::none) {
        if (length == 0) return result;
        mode.failed = true; // the byte held back is delivered first; the failure comes next
        mode.failure_number = result.error_number;
    }
    std::size_t fresh = result.error == IoError::none ? result.count : 0;
    length += fresh;
    if (length == 0) return {0, IoError::none};
    // The end, met behind the byte held back: it is not asked for again.
    if (result.error == IoError::none && fresh == 0) mode.at_end_of_file = true;

    if (fresh > 0 && closes_file(platform, mode, handle, buffer[length - 1])) {
        mode.at_end_of_file = true;
        if (--length == 0) return {0, IoError::none};
    }

    if (length == 1 && buffer[0] == carriage_return && fresh == 1 && !mode.at_end_of_file) {
        // A CR alone: its follower decides whether it ends a line, so wait for that byte.
        char next = 0;
        IoResult extra = platform.read(handle, &next, 1);
        if (extra.error != IoError::none) {
            mode.failed = true; // the CR goes out alone; the failure is reported next
            mode.failure_number = extra.error_number;
        } else if (extra.count == 0) {
            mode.at_end_of_file = true; // the end, met early: it is not asked for again
        } else if (next == line_feed) {
            buffer[0] = line_feed;
        } else if (closes_file(platform, mode, handle, next)) {
            mode.at_end_of_file = true;
        } else {
            mode.held_back = static_cast<unsigned char>(next);
        }
        return {1, IoError::none};
    }
    // After the end of the input, a failure or the closing Ctrl-Z no byte follows: a CR
    // that ends the piece is delivered, not held back (and lost).
    bool more_may_follow = fresh > 0 && !mode.at_end_of_file;
    return {translate_line_ends(mode, buffer, length, more_may_follow), IoError::none};
}

IoResult write_all(Platform& platform, int handle, const char* bytes, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        IoResult result = platform.write(handle, bytes + done, size - done);
        if (result.error != IoError::none) return {done, result.error, result.error_number};
        if (result.count == 0) return {done, IoError::failed, 0}; // taking nothing is no progress
        done += result.count;
    }
    return {done, IoError::none};
}

// Pieces of at most output_piece bytes, each written when it is full or when a CR LF would no
// longer fit, and at the end; the text goes in a run between line feeds at a time.
IoResult write_translated(Platform& platform, int handle, const char* text, std::size_t size) {
    char piece[output_piece];
    std::size_t used = 0;
    std::size_t done = 0; // the caller's characters written
    for (std::size_t at = 0;;) {
        const std::size_t rest = size - at;
        const void* feed = std::memchr(text + at, line_feed, rest);
        const std::size_t run =
            feed ? static_cast<std::size_t>(static_cast<const char*>(feed) - (text + at)) : rest;
        const std::size_t taken = std::min(run, output_piece - used);
        std::memcpy(piece + used, text + at, taken);
        used += taken;
        at += taken;
        const bool full = used == output_piece;
        const bool line_end = taken == run && at < size; // the line feed at `at`, next
        if (at == size || full || (line_end && used > output_piece - 2)) {
            IoResult result = write_all(platform, handle, piece, used);
            if (result.error != IoError::none) return {done, result.error, result.error_number};
            done = at;
            used = 0;
            if (at == size) return {done, IoError::none};
        }
        if (!line_end) continue;
        piece[used++] = carriage_return;
        piece[used++] = line_feed;
        ++at;
    }
}

} // namespace

IoResult text_mode_refill(Platform& platform, TextMode& mode, int handle, char* buffer,
                          std::size_t capacity) {
    if (mode.line_ends == LineEnds::lf) return platform.read(handle, buffer, capacity);
    return refill_translated(platform, mode, handle, buffer, capacity);
}

IoResult text_mode_write(Platform& platform, TextMode& mode, int handle, const char* text,
                         std::size_t size) {
    if (mode.line_ends == LineEnds::lf) return write_all(platform, handle, text, size);
    return write_translated(platform, handle, text, size);
}

} // namespace lumvark
