// Writes benchmark input to standard output: `lines N` gives N bytes of text lines of mixed
// length (about 50 characters on average, one in twenty longer than 80), `cyrillic N` the
// same lines made of Cyrillic words (two bytes a letter) between blanks, `single N` one line
// of N bytes without a line feed. The same bytes every time.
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
        std::fprintf(stderr, "usage: make_text lines|cyrillic|single BYTES\n");
        return 2;
    }
    const bool single = std::strcmp(argv[1], "single") == 0;
    const bool cyrillic = std::strcmp(argv[1], "cyrillic") == 0;
    unsigned long long left = std::strtoull(argv[2], nullptr, 10);
    static char block[1 << 16];
    size_t used = 0;
    while (left > 0) {
        size_t length = single                    ? left
                        : next_random() % 20 == 0 ? 81 + next_random() % 220
                                                  : next_random() % 85;
        for (size_t i = 0; i < length && left > 0; ++i) {
            if (used + 2 > sizeof block) {
                if (!put(block, used)) return 1;
                used = 0;
            }
            if (i + 1 == length && !single) {
                block[used++] = '\n';
                --left;
            } else if (!cyrillic) {
                block[used++] = static_cast<char>('a' + next_random() % 26);
                --left;
            } else if (next_random() % 7 == 0 || left < 2) {
                block[used++] = ' '; // words of six letters on average
                --left;
            } else { // a letter from U+0430 to U+044F
                unsigned letter = 0x430 + next_random() % 32;
                block[used++] = static_cast<char>(0xC0 | letter >> 6);
                block[used++] = static_cast<char>(0x80 | (letter & 0x3F));
                left -= 2;
            }
        }
    }
    return put(block, used) ? 0 : 1;
}
