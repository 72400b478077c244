#!/usr/bin/env bash
# Checks what users install: `cmake --install` into a temporary prefix, the manual's lint,
# and the Debian package's contents and program. Installs nothing system-wide.
#   bash scripts/check-install.sh [build-dir]      (default build/release, already built)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

version=$(sed -n 's/^project(lumvark VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
printf 'first line\nsecond line\n' > "$scratch/input.txt"
{
    printf 'Lumvark v%s \376 Copyright (C) the Lumvark authors\n' "${version%.*}"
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
for file in bin/lumvark share/man/man1/lumvark.1.gz share/doc/lumvark/README.md; do
    test -f "$scratch/prefix/$file" || { echo "missing: $file"; exit 1; }
done
runs_right "$scratch/prefix/bin/lumvark"

echo "== the manual"
mandoc -T lint "$root/man/lumvark.1"
warnings=$(groff -ww -z -man "$root/man/lumvark.1" 2>&1)
[ -z "$warnings" ] || { echo "$warnings"; exit 1; }
echo "ok: mandoc and groff find nothing to say"

echo "== the Debian package"
(cd "$build" && cpack -G DEB >/dev/null)
deb=$build/lumvark_${version}_$(dpkg --print-architecture).deb
dpkg-deb -c "$deb"
for field in Package Version Section Maintainer Depends; do
    printf '%-11s %s\n' "$field:" "$(dpkg-deb -f "$deb" "$field")"
done
[ "$(dpkg-deb -f "$deb" Section)" = utils ]
dpkg-deb -f "$deb" Depends | grep -q 'libc6'
dpkg-deb -x "$deb" "$scratch/unpacked"
zcat "$scratch/unpacked/usr/share/man/man1/lumvark.1.gz" | cmp - "$root/man/lumvark.1"
runs_right "$scratch/unpacked/usr/bin/lumvark"
