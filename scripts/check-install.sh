#!/usr/bin/env bash
# Checks what users install: `cmake --install` into a temporary prefix, the manual's lint,
# and the Debian package: its contents and program, its copyright and changelog, lintian, the
# program's hardening, and a second build of the same source in another folder that must give
# the same .deb byte for byte. Installs nothing system-wide.
#   bash scripts/check-install.sh [build-dir]      (default build/release, already built
#                                                   with the release preset's flags)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

version=$(sed -n 's/^project(lumvark VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
printf 'first line\nsecond line\n' > "$scratch/input.txt"
{
    printf 'Lumvark v%s \342\226\240 Copyright (C) the Lumvark authors\n' "${version%.*}" # U+25A0
    printf '   <lumvark.test> - <mailto:dev@lumvark.test>\n\n'
    printf 'first line\nsecond line\n-complete-\r          \r'
} > "$scratch/expected.txt"

# Runs an installed program without a controlling terminal, as CI has none.
runs_right() {
    setsid "$1" < "$scratch/input.txt" > "$scratch/output.txt"
    cmp "$scratch/expected.txt" "$scratch/output.txt"
    echo "ok: $1 pages a file"
}

echo "== cmake --install"
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
for file in bin/lumvark share/man/man1/lumvark.1.gz share/doc/lumvark/README.md \
    share/doc/lumvark/copyright share/doc/lumvark/changelog.gz; do
    test -f "$scratch/prefix/$file" || { echo "missing: $file"; exit 1; }
done
runs_right "$scratch/prefix/bin/lumvark"

echo "== the manual"
mandoc -T lint "$root/man/lumvark.1"
warnings=$(groff -ww -z -man "$root/man/lumvark.1" 2>&1)
[ -z "$warnings" ] || { echo "$warnings"; exit 1; }
echo "ok: mandoc and groff find nothing to say"

echo "== the Debian package"
# The .deb's members take their mode from the umask; Debian's own package builds use 022 too.
make_package() { (cd "$1" && umask 022 && cpack -G DEB >/dev/null); }
make_package "$build"
deb_name=lumvark_${version}_$(dpkg --print-architecture).deb
deb=$build/$deb_name
dpkg-deb -c "$deb"
for field in Package Version Section Maintainer Depends; do
    printf '%-11s %s\n' "$field:" "$(dpkg-deb -f "$deb" "$field")"
done
[ "$(dpkg-deb -f "$deb" Section)" = utils ]
dpkg-deb -f "$deb" Depends | grep -q 'libc6'
dpkg-deb -x "$deb" "$scratch/unpacked"
zcat "$scratch/unpacked/usr/share/man/man1/lumvark.1.gz" | cmp - "$root/man/lumvark.1"
runs_right "$scratch/unpacked/usr/bin/lumvark"

echo "== its copyright file and changelog"
doc=$scratch/unpacked/usr/share/doc/lumvark
head -n 1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/'
grep -qx 'License: Expat' "$doc/copyright"
# The licence text is LICENSE's own, indented by one space, empty lines as " .".
sed -n '/^License: Expat$/,$p' "$doc/copyright" | tail -n +2 | sed 's/^ //; s/^\.$//' > "$scratch/licence.txt"
sed -n '/^Permission is hereby granted/,$p' "$root/LICENSE" | cmp - "$scratch/licence.txt"
grep -qx "Copyright: $(sed -n 's/^Copyright (c) //p' "$root/LICENSE")" "$doc/copyright"
gzip -t "$doc/changelog.gz"
[ "$(zcat "$doc/changelog.gz" | dpkg-parsechangelog -l- -S Version)" = "$version" ]
[ "$(zcat "$doc/changelog.gz" | dpkg-parsechangelog -l- -S Source)" = lumvark ]
echo "ok: DEP-5 copyright with LICENSE's text, changelog for $version"

echo "== lintian"
# Informational tags may stay; any error or warning fails.
status=0
lintian -I --fail-on error,warning "$deb" > "$scratch/lintian.txt" 2>&1 || status=$?
grep -v '^running with root privileges' "$scratch/lintian.txt" || true
if [ "$status" -ne 0 ] || grep -q '^[EW]:' "$scratch/lintian.txt"; then
    echo "lintian: errors or warnings (exit status $status)"
    exit 1
fi
echo "ok: lintian reports no error and no warning"

echo "== hardening"
# Stack protector, PIE, RELRO and immediate binding are read from the packaged program itself.
# One of hardening-check's verdicts cannot be had for this program on this system, so it is
# checked from the compile commands instead (the release preset exports them):
# - control-flow protection: the linker marks a program IBT/SHSTK only when every object in it
#   is, and Debian 12's own start files (Scrt1.o, crti.o, crtn.o) are not, so no program here
#   gets the mark. That our own functions carry the landing pads is checked below.
# Stack-clash probes are only needed in frames larger than a page or of variable size; the
# program has none, so hardening-check answers "unknown" there, which it does not count as a
# failure, and the flag is checked from the compile commands as well.
hardening-check --nocfprotection "$scratch/unpacked/usr/bin/lumvark"
commands=$build/compile_commands.json
[ -f "$commands" ] || { echo "missing: $commands (configure with the release preset)"; exit 1; }
required=(-fstack-protector-strong -D_FORTIFY_SOURCE=3 -fstack-clash-protection -fPIE -O3)
[ "$(uname -m)" = x86_64 ] && required+=(-fcf-protection)
sources=0
while IFS= read -r command; do
    sources=$((sources + 1))
    for flag in "${required[@]}"; do
        [[ " $command " == *" $flag "* ]] || { echo "compiled without $flag: $command"; exit 1; }
    done
done < <(grep '"command":' "$commands" | grep -- "-c $root/src/")
[ "$sources" -gt 0 ] || { echo "no source of the program in $commands"; exit 1; }
echo "ok: all $sources sources of the program compiled with ${required[*]}"
if [ "$(uname -m)" = x86_64 ]; then
    # Every function of ours that can be reached from elsewhere starts at an IBT landing pad.
    objdump -d --no-show-raw-insn "$build/lumvark" | awk '
        /^[0-9a-f]+ <(main|_ZN7lumvark[^.>]*)>:$/ && !/_GLOBAL__N_/ {
            name = $2; getline; total++
            if ($2 != "endbr64") { missing++; print "no endbr64 at " name }
        }
        END { if (!total || missing) exit 1; printf "ok: %d functions start with endbr64\n", total }'
fi

echo "== reproducible: the same source built again, elsewhere and later"
# A copy of the source (with its git metadata, whence the time stamps) in another folder,
# configured and built afresh, must give the very same package.
mkdir "$scratch/source"
tar -C "$root" --exclude=./build --exclude=./out -cf - . | tar -C "$scratch/source" -xf -
(cd "$scratch/source" && cmake --preset release -DLUMVARK_BUILD_TESTS=OFF \
    -DLUMVARK_BUILD_BENCHMARKS=OFF >/dev/null && cmake --build --preset release -j2 >/dev/null)
make_package "$scratch/source/build/release"
cmp "$deb" "$scratch/source/build/release/$deb_name"
echo "ok: $deb_name is the same from $build and $scratch/source/build/release ($(sha256sum < "$deb" | cut -c1-16))"
