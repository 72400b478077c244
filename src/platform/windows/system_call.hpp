// Every Windows call of the platform that can fail goes through system_call(): the result
// carries the system's code for the failure, taken before anything else can replace it.
#pragma once

#include <windows.h>

namespace lumvark::win32 {

struct CallResult {
    bool ok = true;
    DWORD error = 0; // GetLastError() when it failed
};

// `call` returns the call's BOOL (or anything that is false on failure).
template <class Call> CallResult system_call(Call call) {
    if (call()) return {};
    return {false, GetLastError()};
}

} // namespace lumvark::win32
