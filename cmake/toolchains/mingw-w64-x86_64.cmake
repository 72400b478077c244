# Windows on x86-64, cross-built with Debian's mingw-w64 (g++-mingw-w64-x86-64). The -posix
# variant of the compiler: GoogleTest needs the threads of its C++ library, which the -win32
# variant lacks; the program uses none, and everything is linked statically either way.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-posix)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Whatever Windows runs it: no DLL but the system's own (no libstdc++, libgcc or winpthread).
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
