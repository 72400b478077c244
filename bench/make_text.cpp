// Writes benchmark input to standard output: `lines N` gives N bytes of text lines of mixed
// length (about 50 characters on average, one in twenty longer than 80), `cyrillic N` the
// same lines made of Cyrillic words (two bytes a letter) between blanks, `cjk N` lines of 0
// to 45 CJK ideographs (three bytes and two columns each), `long N` lines of 81 to 300
// letters, all longer than a row, `single N` one line of N bytes without a line feed. The
// same bytes every time.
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
        std::fprintf(stderr, "usage: make_text lines|cyrillic|cjk|long|single BYTES\n");
        return 2;
    }
    const bool single = std::strcmp(argv[1], "single") == 0;
    const bool cyrillic = std::strcmp(argv[1], "cyrillic") == 0;
    const bool cjk = std::strcmp(argv[1], "cjk") == 0;
    const bool long_lines = std::strcmp(argv[1], "long") == 0;
    unsigned long long left = std::strtoull(argv[2], nullptr, 10);
    static char block[1 << 16];
    size_t used = 0;
    while (left > 0) {
        size_t length = single                    ? left
                        : cjk                     ? 1 + next_random() % 46
                        : long_lines              ? 82 + next_random() % 220
                        : next_random() % 20 == 0 ? 81 + next_random() % 220
                                                  : next_random() % 85;
        for (size_t i = 0; i < length && left > 0; ++i) {
            if (used + 3 > sizeof block) {
                if (!put(block, used)) return 1;
                used = 0;
            }
            if (i + 1 == length && !single) {
                block[used++] = '\n';
                --left;
            } else if (cjk && left >= 4) { // an ideograph from U+4E00 to U+8DFF
                unsigned ideograph = 0x4E00 + next_random() % 0x4000;
                block[used++] = static_cast<char>(0xE0 | ideograph >> 12);
                block[used++] = static_cast<char>(0x80 | (ideograph >> 6 & 0x3F));
                block[used++] = static_cast<char>(0x80 | (ideograph & 0x3F));
                left -= 3;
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
