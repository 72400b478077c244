#include "console/console_streams.hpp"
#include "console/native_line_ends.hpp"
#include "console/posix_platform.hpp"
#include "pager/pager.hpp"

int main() {
    lumvark::PosixPlatform platform;
    lumvark::ConsoleStreams console(platform, lumvark::native_line_ends);
    int status = lumvark::run_pager(console);
    console.flush();
    platform.release_keyboard();
    return status;
}
