#include "console/console_streams.hpp"
#include "console/failure_report.hpp"
#include "console/native_text.hpp"
#include "console/posix_platform.hpp"
#include "pager/pager.hpp"

int main() {
    lumvark::PosixPlatform platform;
    lumvark::ConsoleStreams console(platform, lumvark::native_text);
    int status = lumvark::run_pager(console);
    console.flush();
    platform.release_keyboard();
    // The paging went on past a failed read or write; the exit status must not hide it.
    if (lumvark::report_failures(platform, lumvark::native_text.line_ends, console)) status = 1;
    return status;
}
