#include "console/text_mode.hpp"

#include "console/system_io.hpp"

namespace lumvark {

IoResult text_mode_refill(Platform& platform, TextMode&, int handle, char* buffer,
                          std::size_t capacity) {
    return read_handle(platform, handle, buffer, capacity);
}

IoResult text_mode_write(Platform& platform, TextMode&, int handle, const char* text,
                         std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        IoResult result = write_handle(platform, handle, text + done, size - done);
        if (result.error != IoError::none) return {done, result.error};
        if (result.count == 0) return {done, IoError::failed};
        done += result.count;
    }
    return {done, IoError::none};
}

} // namespace lumvark
