// Starts the Windows program in this process's own console, as cmd would, with its standard
// handles chosen by the test, and reports how it ended. Under wine the keys typed at a
// terminal reach a console only when the process that made the console reads that terminal,
// so this launcher, started on the test's terminal, owns the console the program shares.
//
//   launcher REPORT PROGRAM INPUT OUTPUT ERRORS
//     INPUT   file:PATH, pipe:PATH (the file's bytes through a pipe, closed after them),
//             open-pipe:PATH (the same, the pipe kept open until the program ends),
//             typed:PATH (the console, with the file's bytes typed ahead as keys), closed
//     OUTPUT  console, file:PATH, closed, gone-pipe (a pipe whose reader has gone)
//     ERRORS  console, file:PATH
//   REPORT gets "exit CODE", "mode before MODE" and "mode after MODE": the program's exit
//   code and the console's input mode before it started and after it ended.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

struct Feed {
    HANDLE file;
    HANDLE pipe;
    bool keep_open;
    HANDLE program_ended;
};

bool starts_with(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

HANDLE inheritable(HANDLE handle) {
    SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    return handle;
}

HANDLE open_file(const char* path, bool for_writing) {
    HANDLE file =
        for_writing
            ? CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr)
            : CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "launcher: cannot open %s (%lu)\n", path, GetLastError());
        ExitProcess(120);
    }
    return file;
}

HANDLE open_console(const wchar_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

HANDLE pipe_without_reader() {
    HANDLE read_end = nullptr, write_end = nullptr;
    CreatePipe(&read_end, &write_end, nullptr, 0);
    CloseHandle(read_end);
    return write_end;
}

// Each byte as a key pressed and let go: CR as Enter, Ctrl-Z with Ctrl held.
void type_ahead(HANDLE keyboard, const char* path) {
    HANDLE file = open_file(path, false);
    char bytes[256];
    DWORD count = 0, written = 0;
    while (ReadFile(file, bytes, sizeof bytes, &count, nullptr) && count > 0) {
        for (DWORD i = 0; i < count; ++i) {
            const auto character = static_cast<unsigned char>(bytes[i]);
            INPUT_RECORD presses[2]{};
            for (int release = 0; release < 2; ++release) {
                KEY_EVENT_RECORD& key = presses[release].Event.KeyEvent;
                presses[release].EventType = KEY_EVENT;
                key.bKeyDown = release == 0;
                key.wRepeatCount = 1;
                key.wVirtualKeyCode = character == '\r' ? VK_RETURN
                                      : character == 26
                                          ? 'Z'
                                          : VkKeyScanA(static_cast<char>(character)) & 0xFF;
                key.uChar.UnicodeChar = character;
                key.dwControlKeyState = character == 26 ? LEFT_CTRL_PRESSED : 0;
            }
            WriteConsoleInputW(keyboard, presses, 2, &written);
        }
    }
    CloseHandle(file);
}

DWORD WINAPI feed_pipe(void* argument) {
    Feed& feed = *static_cast<Feed*>(argument);
    char buffer[4096];
    DWORD count = 0, written = 0;
    while (ReadFile(feed.file, buffer, sizeof buffer, &count, nullptr) && count > 0)
        if (!WriteFile(feed.pipe, buffer, count, &written, nullptr)) break;
    if (feed.keep_open) WaitForSingleObject(feed.program_ended, INFINITE);
    CloseHandle(feed.pipe);
    return 0;
}

// The launcher outlives Ctrl-C, to report; the program gets it as it would from cmd.
BOOL WINAPI outlive(DWORD) {
    return TRUE;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: launcher REPORT PROGRAM INPUT OUTPUT ERRORS\n");
        return 121;
    }
    const char* input = argv[3];
    const char* output = argv[4];
    const char* errors = argv[5];

    HANDLE keyboard = open_console(L"CONIN$");
    DWORD mode_before = 0, mode_after = 0;
    GetConsoleMode(keyboard, &mode_before);
    SetConsoleCtrlHandler(outlive, TRUE);

    STARTUPINFOA start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    Feed feed{nullptr, nullptr, false, CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    if (starts_with(input, "file:")) {
        start.hStdInput = inheritable(open_file(input + 5, false));
    } else if (starts_with(input, "typed:")) {
        type_ahead(keyboard, input + 6);
        start.hStdInput = inheritable(open_console(L"CONIN$"));
    } else if (starts_with(input, "pipe:") || starts_with(input, "open-pipe:")) {
        feed.keep_open = starts_with(input, "open-pipe:");
        feed.file = open_file(std::strchr(input, ':') + 1, false);
        HANDLE read_end = nullptr;
        CreatePipe(&read_end, &feed.pipe, nullptr, 0);
        start.hStdInput = inheritable(read_end);
    }
    if (starts_with(output, "file:"))
        start.hStdOutput = inheritable(open_file(output + 5, true));
    else if (std::strcmp(output, "console") == 0)
        start.hStdOutput = inheritable(open_console(L"CONOUT$"));
    else if (std::strcmp(output, "gone-pipe") == 0)
        start.hStdOutput = inheritable(pipe_without_reader());
    if (starts_with(errors, "file:"))
        start.hStdError = inheritable(open_file(errors + 5, true));
    else
        start.hStdError = inheritable(open_console(L"CONOUT$"));

    PROCESS_INFORMATION program{};
    if (!CreateProcessA(argv[2], nullptr, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start,
                        &program)) {
        std::fprintf(stderr, "launcher: cannot start %s (%lu)\n", argv[2], GetLastError());
        return 122;
    }
    // Only the program holds the pipe's reading end: its writer learns when it is gone.
    if (start.hStdInput != nullptr) CloseHandle(start.hStdInput);
    HANDLE feeder =
        feed.pipe != nullptr ? CreateThread(nullptr, 0, feed_pipe, &feed, 0, nullptr) : nullptr;
    WaitForSingleObject(program.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(program.hProcess, &code);
    SetEvent(feed.program_ended);
    if (feeder != nullptr) WaitForSingleObject(feeder, INFINITE);
    GetConsoleMode(keyboard, &mode_after);

    // Written whole under another name first: the test takes the report once it is there.
    char part[MAX_PATH];
    std::snprintf(part, sizeof part, "%s.part", argv[1]);
    FILE* report = std::fopen(part, "w");
    if (report == nullptr) return 123;
    std::fprintf(report, "exit %lu\nmode before %lx\nmode after %lx\n", code, mode_before,
                 mode_after);
    std::fclose(report);
    return MoveFileExA(part, argv[1], MOVEFILE_REPLACE_EXISTING) ? 0 : 124;
}
