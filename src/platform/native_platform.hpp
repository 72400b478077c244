// The platform of the system the program is built for, as `NativePlatform`.
#pragma once

#if defined(_WIN32)
#include "platform/windows/windows_platform.hpp"
namespace lumvark {
using NativePlatform = WindowsPlatform;
}
#else
#include "platform/posix/posix_platform.hpp"
namespace lumvark {
using NativePlatform = PosixPlatform;
}
#endif
