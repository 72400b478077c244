// Writes benchmark input to standard output: `lines N` gives N bytes of text lines of mixed
// length (about 50 characters on average, one in twenty longer than 80), `single N` gives
// one line of N bytes without a line feed. The same bytes every time.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

unsigned long long state = 0x2545F4914F6CDD1DULL;

unsigned next_random() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<unsigned>(state >> 32);
}

bool put(const char* bytes, size_t size) {
    while (size > 0) {
        ssize_t done = write(1, bytes, size);
        if (done <= 0) return false;
        bytes += done;
        size -= static_cast<size_t>(done);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_text lines|single BYTES\n");
        return 2;
    }
    const bool single = std::strcmp(argv[1], "single") == 0;
    unsigned long long left = std::strtoull(argv[2], nullptr, 10);
    static char block[1 << 16];
    size_t used = 0;
    while (left > 0) {
        size_t length = single                    ? left
                        : next_random() % 20 == 0 ? 81 + next_random() % 220
                                                  : next_random() % 85;
        for (size_t i = 0; i < length && left > 0; ++i, --left) {
            block[used++] =
                static_cast<char>(i + 1 == length && !single ? '\n' : 'a' + next_random() % 26);
            if (used == sizeof block) {
                if (!put(block, used)) return 1;
                used = 0;
            }
        }
    }
    return put(block, used) ? 0 : 1;
}
