#!/usr/bin/env bash
# Measures the pager against the plain 5120-byte read/write loop: wall time file -> file and
# pipe -> pipe, user-space instructions per input byte, and peak memory. The input is made
# afresh in a temporary folder and removed afterwards. The pager runs without a controlling
# terminal (setsid), so it never waits for a key. Each figure is taken for ASCII text and for
# UTF-8 text in Cyrillic (two bytes a letter).
#
#   bash bench/run.sh [runs]        (runs: pairs per path, default 7)
#
# LUMVARK_BENCH_BUILD names another release build folder to measure (it is not rebuilt).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-7}
build=${LUMVARK_BENCH_BUILD:-$root/build/release}

missing=()
command -v valgrind >/dev/null || missing+=(valgrind)
[ -x /usr/bin/time ] || missing+=(time)
if [ ${#missing[@]} -gt 0 ]; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi
[ -n "${LUMVARK_BENCH_BUILD:-}" ] ||
    (cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release -j"$(nproc)" >/dev/null)

# In memory where it can be (tmpfs), so that no disk's write-back blurs the figures.
place=/tmp
[ -w /dev/shm ] && [ "$(df -k --output=avail /dev/shm | tail -1)" -gt $((4 << 20)) ] && place=/dev/shm
work=$(mktemp -d "$place/lumvark-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/bench/make_text" lines $((256 << 20)) > mixed.txt
"$build/bench/make_text" lines $((64 << 20)) > mixed64.txt
"$build/bench/make_text" cyrillic $((256 << 20)) > cyrillic.txt
"$build/bench/make_text" cyrillic $((64 << 20)) > cyrillic64.txt
"$build/bench/make_text" single $((1 << 30)) > single.txt
"$build/bench/make_text" lines 1024 > small.txt
pager=$build/lumvark
baseline=$build/bench/baseline

now() { date +%s%N; }
seconds() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e9 }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

file_to_file() { local start; rm -f out.txt; start=$(now); setsid "$1" < "$2" > out.txt; echo $(($(now) - start)); }
pipe_to_pipe() { local start; start=$(now); cat "$2" | setsid "$1" | cat > /dev/null; echo $(($(now) - start)); }

echo "Lumvark benchmark on $(nproc) cores, $(date -u +%F), data in $place"
echo
echo "Wall time, 256 MiB of text lines, $runs pairs (pager, baseline) run in turn:"
for text in mixed cyrillic; do
    for path in file_to_file pipe_to_pipe; do
        : > pager.times; : > baseline.times; : > ratios
        for ((i = 0; i < runs; i++)); do
            a=$($path "$pager" $text.txt); b=$($path "$baseline" $text.txt)
            echo "$a" >> pager.times; echo "$b" >> baseline.times
            awk -v a="$a" -v b="$b" 'BEGIN { print a / b }' >> ratios
        done
        printf '  %-8s %-13s pager %ss  baseline %ss  median ratio %.3f (target <= 1.20)\n' "$text" "$path" \
            "$(seconds "$(median < pager.times)")" "$(seconds "$(median < baseline.times)")" "$(median < ratios)"
    done
done

echo
echo "User-space instructions per input byte (callgrind, whole process, 64 MiB):"
for text in mixed64 cyrillic64; do
    bytes=$(stat -c %s $text.txt)
    for program in "$pager" "$baseline"; do
        # Into a file: on /dev/null, a character device, the pager's output would be unbuffered.
        setsid valgrind --tool=callgrind --callgrind-out-file=callgrind.out "$program" < $text.txt > out.txt 2> callgrind.log
        refs=$(grep -o 'refs: *[0-9,]*' callgrind.log | tr -d ', ' | cut -d: -f2)
        printf '  %-10s %-9s %6.3f  (%s instructions)\n' "$text" "$(basename "$program")" "$(awk -v r="$refs" -v b="$bytes" 'BEGIN { print r / b }')" "$refs"
    done
done
echo "  targets for the pager: <= 1.9 (mixed64, ASCII), <= 3.0 (cyrillic64)"

echo
echo "Peak resident memory (target <= 2 MiB, the same for all four):"
for input in small.txt mixed.txt cyrillic.txt single.txt; do
    /usr/bin/time -f %M -o rss setsid "$pager" < "$input" > out.txt
    printf '  %-10s %6s KiB  (%s bytes of input)\n' "$input" "$(cat rss)" "$(stat -c %s "$input")"
done

if [ -x "$build/bench/stream_benchmark" ]; then
    echo
    echo "read_text_line + write_text over an in-memory platform:"
    "$build/bench/stream_benchmark" --benchmark_min_time=0.5 2>/dev/null | grep '^BM_' | sed 's/^/  /'
fi
