#!/usr/bin/env bash
# Checks what Windows users get: the zip's contents, and a program that needs no DLL but the
# system's, with the hardening Windows offers (stack protector, ASLR with high-entropy
# addresses, DEP). Installs nothing.
#   bash scripts/check-windows.sh [build-dir]      (default build/windows, already built)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/windows}" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
version=$(sed -n 's/^project(lumvark VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
program=$build/lumvark.exe

echo "== the program"
headers=$(x86_64-w64-mingw32-objdump -p "$program")
# The DLLs every Windows has: the kernel's, the security API's, and the system's C runtime.
dlls=$(sed -n 's/^\s*DLL Name: //p' <<<"$headers" | tr '[:upper:]' '[:lower:]' | sort)
others=$(grep -vxE 'kernel32\.dll|advapi32\.dll|msvcrt\.dll' <<<"$dlls" || true)
[ -z "$others" ] || { echo "needs DLLs that are not the system's: $others"; exit 1; }
echo "ok: needs only $(tr '\n' ' ' <<<"$dlls")"
for flag in DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT; do
    grep -qw "$flag" <<<"$headers" || { echo "not marked $flag"; exit 1; }
done
echo "ok: ASLR with high-entropy addresses, and DEP"
grep -qw __stack_chk_fail <<<"$(x86_64-w64-mingw32-nm "$program")" || { echo "no stack protector"; exit 1; }
echo "ok: stack protector"
# mingw cannot align the Windows stack to 32 bytes, which spilling AVX registers needs.
! grep -q '%ymm' <<<"$(x86_64-w64-mingw32-objdump -d "$program")" || { echo "AVX code"; exit 1; }
echo "ok: no AVX code"
echo "ok: $(stat -c %s "$program") bytes, $(x86_64-w64-mingw32-strip -o "$scratch/stripped.exe" "$program" &&
    stat -c %s "$scratch/stripped.exe") stripped"

echo "== the zip"
(cd "$build" && cpack >/dev/null)
zip=$build/lumvark-$version-win64.zip
(cd "$scratch" && cmake -E tar xf "$zip")
folder=$scratch/lumvark-$version-win64
for file in lumvark.exe README.txt LICENSE.txt lumvark.html; do
    test -f "$folder/$file" || { echo "missing from the zip: $file"; exit 1; }
done
grep -q $'\r$' "$folder/README.txt" || { echo "README.txt lacks CR LF line ends"; exit 1; }
grep -q '<title>LUMVARK(1)</title>' "$folder/lumvark.html" || { echo "no manual in lumvark.html"; exit 1; }
echo "ok: $(basename "$zip"): $(cd "$folder" && echo *)"
