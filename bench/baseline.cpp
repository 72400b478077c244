// The limit for a pager that reads and writes 5120 bytes at a time: copy standard input to
// standard output in 5120-byte reads and the writes they need, nothing else.
#include <cerrno>
#include <unistd.h>

int main() {
    char buffer[5120];
    for (;;) {
        ssize_t got = read(0, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return got == 0 ? 0 : 1;
        for (ssize_t done = 0; done < got;) {
            ssize_t put = write(1, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) return 1;
            done += put;
        }
    }
}
