#include "console/system_io.hpp"

namespace lumvark {

IoResult read_handle(Platform& platform, int handle, char* buffer, std::size_t size) {
    for (;;) {
        IoResult result = platform.read(handle, buffer, size);
        if (result.error == IoError::interrupted) continue;
        if (result.error == IoError::would_block) {
            // Not an end and not a failure: the data is still to come.
            platform.wait_until_ready(handle, Direction::input);
            continue;
        }
        return result;
    }
}

IoResult write_handle(Platform& platform, int handle, const char* bytes, std::size_t size) {
    for (;;) {
        IoResult result = platform.write(handle, bytes, size);
        if (result.error == IoError::interrupted) continue;
        if (result.error == IoError::would_block) {
            platform.wait_until_ready(handle, Direction::output);
            continue;
        }
        return result;
    }
}

} // namespace lumvark
