/*
 * Turns a descriptor of a terminal into a new one on the device behind it. open_terminal_device()
 * asks the terminal for its device number, find_device() tries one candidate path after another,
 * and names_device() accepts a path only when it is a character device with that number. The path
 * found is then opened clear of descriptors 0 to 2. No state is kept between calls.
 */
#include "platform/posix/terminal_device.hpp"

#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/posix/system_call.hpp"

namespace lumvark::terminal {

namespace {

using posix::system_call;

bool names_device(const char* path, dev_t device) {
    // st_rdev is the device a node stands for; st_dev would be the file system holding it. stat()
    // follows links, so a link to the device passes too.
    struct stat status {};
    return stat(path, &status) == 0 && S_ISCHR(status.st_mode) && status.st_rdev == device;
}

// Where the device may be found: the standard handles' own terminal, the pseudo-terminals'
// folder, and the names the system keeps by number.
bool find_device(dev_t device, char* path, std::size_t size) {
    for (int handle = 0; handle <= 2; ++handle) {
        if (ttyname_r(handle, path, size) == 0 && names_device(path, device)) return true;
    }
    std::snprintf(path, size, "/dev/pts/%u", minor(device));
    if (names_device(path, device)) return true;
    std::snprintf(path, size, "/dev/char/%u:%u", major(device), minor(device));
    if (names_device(path, device)) return true;
    char link[64], target[PATH_MAX];
    std::snprintf(link, sizeof link, "/sys/dev/char/%u:%u", major(device), minor(device));
    // readlink() adds no terminator, so one byte is kept back for it.
    ssize_t linked = readlink(link, target, sizeof target - 1);
    if (linked <= 0) return false;
    target[linked] = '\0';
    const char* name = target;
    for (const char* at = target; *at != '\0'; ++at)
        if (*at == '/') name = at + 1;
    constexpr char folder[] = "/dev/";
    const std::size_t length = std::strlen(name);
    // sizeof folder counts the terminator: "tty1" needs 6 + 4 = 10 bytes.
    if (sizeof folder + length > size) return false;
    std::memcpy(path, folder, sizeof folder - 1);
    std::memcpy(path + sizeof folder - 1, name, length + 1);
    return names_device(path, device);
}

} // namespace

int open_above_standard_handles(const char* path, int flags) {
    int opened = static_cast<int>(system_call([&] { return open(path, flags | O_CLOEXEC); }).value);
    if (opened < 0 || opened > 2) return opened;
    // The copy takes the lowest free descriptor from 3 up; the low one is closed even if copying
    // fails.
    int moved =
        static_cast<int>(system_call([&] { return fcntl(opened, F_DUPFD_CLOEXEC, 3); }).value);
    close(opened);
    return moved;
}

int open_terminal_device(int tty) {
    unsigned int number = 0;
    if (ioctl(tty, TIOCGDEV, &number) != 0) return -1;
    char path[PATH_MAX];
    if (!find_device(static_cast<dev_t>(number), path, sizeof path)) return -1;
    // Written to, so that it can carry a write lock; never waiting for a serial line's carrier.
    return open_above_standard_handles(path, O_WRONLY | O_NOCTTY | O_NONBLOCK);
}

} // namespace lumvark::terminal
