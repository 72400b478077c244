#include "console/system_io.hpp"

namespace lumvark {

namespace {

// Issues `call` until it gives data, an end or a failure: an interruption is issued again,
// and a handle that is not ready is waited for, since the data is still to come.
template <class Call>
IoResult retrying(Platform& platform, int handle, Direction direction, Call call) {
    for (;;) {
        IoResult result = call();
        if (result.error == IoError::interrupted) continue;
        if (result.error == IoError::would_block) {
            platform.wait_until_ready(handle, direction);
            continue;
        }
        return result;
    }
}

} // namespace

IoResult read_handle(Platform& platform, int handle, char* buffer, std::size_t size) {
    return retrying(platform, handle, Direction::input,
                    [&] { return platform.read(handle, buffer, size); });
}

IoResult write_handle(Platform& platform, int handle, const char* bytes, std::size_t size) {
    return retrying(platform, handle, Direction::output,
                    [&] { return platform.write(handle, bytes, size); });
}

} // namespace lumvark
