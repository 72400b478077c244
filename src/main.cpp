#include "console/console_streams.hpp"
#include "console/failure_report.hpp"
#include "console/native_text.hpp"
#include "pager/pager.hpp"
#include "platform/native_platform.hpp"

int main() {
    lumvark::NativePlatform platform;
    lumvark::ConsoleStreams console(platform, lumvark::native_text);
    int status = lumvark::run_pager(console);
    console.flush();
    platform.release_keyboard();
    // The paging went on past a failed read or write; the exit status must not hide it.
    if (lumvark::report_failures(platform, lumvark::native_text.line_ends, console)) status = 1;
    return status;
}
