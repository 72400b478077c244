#!/usr/bin/env bash
# Installs what building and testing need, where a fresh Debian machine lacks it.
#   bash scripts/deps.sh        the build and the tests
#   bash scripts/deps.sh --ci   also the fuzzers, valgrind and the packaging checks (lintian,
#                               hardening-check)
#   bash scripts/deps.sh --windows  the cross compiler for the Windows program, and wine to
#                               run it and its tests
set -euo pipefail

needed=()
# Installed without the packages they only recommend: devscripts alone recommends well over a
# hundred, and only its hardening-check is used here.
needed_alone=()
have() { command -v "$1" >/dev/null 2>&1; }
have cmake || needed+=(cmake)
have g++ || needed+=(g++)
have make || needed+=(make)
[ -n "$(find /usr/lib* /usr/share -name GTestConfig.cmake -print -quit 2>/dev/null)" ] || needed+=(libgtest-dev)
[ -f /usr/include/utf8proc.h ] || needed+=(libutf8proc-dev)
# The stream benchmark (bench/), built with everything else.
[ -f /usr/include/benchmark/benchmark.h ] || needed+=(libbenchmark-dev)
# The screen tests draw the output with this terminal emulator, run by Debian's own python3.
/usr/bin/python3 -c "import pyte" 2>/dev/null || needed+=(python3-pyte)
if [ "${1:-}" = "--ci" ]; then
    have clang++ || needed+=(clang)
    [ -n "$(find /usr/lib/llvm-* -name 'libclang_rt.fuzzer-x86_64.a' -print -quit 2>/dev/null)" ] || needed+=(libclang-rt-dev)
    have valgrind || needed+=(valgrind)
    have mandoc || needed+=(mandoc)
    have groff || needed+=(groff-base)
    have dpkg-shlibdeps || needed+=(dpkg-dev)
    have file || needed+=(file)
    have lintian || needed_alone+=(lintian)
    have hardening-check || needed_alone+=(devscripts)
fi
if [ "${1:-}" = "--windows" ]; then
    # Their recommends are fonts, sound, printing and the like: nothing a console program uses.
    have x86_64-w64-mingw32-g++-posix || needed_alone+=(g++-mingw-w64-x86-64)
    have wine || needed_alone+=(wine)
    [ -x /usr/lib/wine/wine64 ] || needed_alone+=(wine64)
    [ -f /usr/src/googletest/CMakeLists.txt ] || needed+=(googletest)
    have mandoc || needed+=(mandoc) # the manual in the zip, as HTML
    have tmux || needed+=(tmux)     # the terminal of the console tests
fi

if [ $((${#needed[@]} + ${#needed_alone[@]})) -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -qq
    [ ${#needed[@]} -eq 0 ] || DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${needed[@]}"
    [ ${#needed_alone[@]} -eq 0 ] ||
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${needed_alone[@]}"
fi
