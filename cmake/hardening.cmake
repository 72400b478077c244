# The protections a Debian build gives every program (dpkg-buildflags with hardening=+all):
# stack protector, fortified libc calls, stack-clash probes, control-flow protection on
# x86-64, a position-independent executable, and relocations made read-only before main().
# On Windows, those of them that exist there. The sanitizer and fuzzing builds turn this off:
# they bring their own instrumentation.
option(LUMVARK_HARDENING "Build with the hardening flags Debian uses" ON)
if(NOT LUMVARK_HARDENING)
    return()
endif()

include(CheckCXXCompilerFlag)

add_compile_options(-fstack-protector-strong)

# The fortified calls need the optimiser; at -O0 glibc only warns, and the warning is an error.
# Undefined first, in case the compiler sets a level of its own. Level 3 also checks copies
# whose size is only known at run time (the error report's line); level 2 finds none of ours
# to check, since every other copy's size is either unknown or proved safe when compiled.
set(optimised $<CONFIG:Release,RelWithDebInfo,MinSizeRel>)
add_compile_options($<${optimised}:-U_FORTIFY_SOURCE> $<${optimised}:-D_FORTIFY_SOURCE=3>)

if(WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/windows_hardening.cmake)
    return()
endif()

check_cxx_compiler_flag(-fstack-clash-protection LUMVARK_HAS_STACK_CLASH_PROTECTION)
if(LUMVARK_HAS_STACK_CLASH_PROTECTION)
    add_compile_options(-fstack-clash-protection)
endif()

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    add_compile_options(-fcf-protection)
endif()

# A position-independent executable, with -fPIE for the static libraries that go into it too.
# CMake's POSITION_INDEPENDENT_CODE would compile those with -fPIC, as if for a shared library:
# every call between their functions could then be interposed, so the compiler stops inlining
# them, and the refill and flush paths take more instructions.
set(not_shared $<NOT:$<STREQUAL:$<TARGET_PROPERTY:TYPE>,SHARED_LIBRARY>>)
add_compile_options($<${not_shared}:-fPIE>)
add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-pie>)

add_link_options(LINKER:-z,relro LINKER:-z,now)
