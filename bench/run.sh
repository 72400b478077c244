#!/usr/bin/env bash
# Measures the pager against a plain loop that reads and writes 5120 bytes at a time, and
# prints one table: for ASCII text lines of mixed length, the same lines in Cyrillic (two
# bytes a letter), lines of CJK ideographs (three bytes, two columns) and long ASCII lines
# (every one over 80 columns), the wall time file to file and pipe to pipe as a ratio to
# the loop (the median of paired runs, each program on a processor of its own), user-space
# instructions per input byte (callgrind), and peak memory. Then continuous paging into a
# pseudo-terminal against cat, and the time from a key to the next page. The input is made
# afresh in a temporary folder and removed afterwards. Without a terminal (setsid) the pager
# never waits for a key.
#
#   bash bench/run.sh [runs]        (runs: pairs per path, default 7)
#
# LUMVARK_BENCH_PAGER names another build of the pager to measure, such as an earlier one;
# the loop and the tools come from this checkout's release build all the same.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-7}
build=$root/build/release

missing=()
command -v valgrind >/dev/null || missing+=(valgrind)
[ -x /usr/bin/time ] || missing+=(time)
if [ ${#missing[@]} -gt 0 ]; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi
(cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release -j"$(nproc)" >/dev/null)

# In memory where it can be (tmpfs), so that no disk's write-back blurs the figures.
place=/tmp
[ -w /dev/shm ] && [ "$(df -k --output=avail /dev/shm | tail -1)" -gt $((3 << 20)) ] && place=/dev/shm
work=$(mktemp -d "$place/lumvark-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
pager=${LUMVARK_BENCH_PAGER:-$build/lumvark}
loop=$build/bench/baseline
texts=(ascii cyrillic cjk long)
declare -A kind=([ascii]=lines [cyrillic]=cyrillic [cjk]=cjk [long]=long)
for text in "${texts[@]}"; do
    "$build/bench/make_text" "${kind[$text]}" $((256 << 20)) > "$text.txt"
    head -c $((64 << 20)) "$text.txt" > "$text.64.txt"
done

now() { date +%s%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Each program of a timed run on a processor of its own, the same ones for the pager as for
# the loop, so that no run is moved between processors midway and loses what their caches
# held. Unpinned where there are too few processors, or no taskset.
allowed_cpus() {
    taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' |
        awk -F- '{ if (NF == 2) for (i = $1; i <= $2; i++) print i; else print $1 }'
}
on_measured=(); on_writer=(); on_reader=() # the program measured, and a pipe's two ends
if command -v taskset >/dev/null && [ "$(nproc)" -ge 4 ]; then
    mapfile -t cpus < <(allowed_cpus | tail -3)
    on_measured=(taskset -c "${cpus[0]}")
    on_writer=(taskset -c "${cpus[1]}")
    on_reader=(taskset -c "${cpus[2]}")
fi
file_to_file() {
    local start; rm -f out.txt; start=$(now)
    setsid "${on_measured[@]}" "$1" < "$2" > out.txt
    echo $(($(now) - start))
}
pipe_to_pipe() {
    local start; start=$(now)
    "${on_writer[@]}" cat "$2" | setsid "${on_measured[@]}" "$1" | "${on_reader[@]}" cat > /dev/null
    echo $(($(now) - start))
}

# Median ratio of pager to loop, runs taken in turn so that both meet the same load.
ratio() { # path, text
    : > ratios
    for ((i = 0; i < runs; i++)); do
        a=$($1 "$pager" "$2.txt"); b=$($1 "$loop" "$2.txt")
        awk -v a="$a" -v b="$b" 'BEGIN { print a / b }' >> ratios
    done
    median < ratios
}

instructions_per_byte() { # program, input
    # Into a file: on /dev/null, a character device, the pager's output would be unbuffered.
    setsid valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" < "$2" > out.txt 2> callgrind.log
    local refs
    refs=$(grep -o 'refs: *[0-9,]*' callgrind.log | tr -d ', ' | cut -d: -f2)
    awk -v r="$refs" -v b="$(stat -c %s "$2")" 'BEGIN { printf "%.3f", r / b }'
}

peak_kib() { /usr/bin/time -f %M -o rss setsid "$pager" < "$1" > out.txt; cat rss; }

pinned=unpinned; [ ${#on_measured[@]} -gt 0 ] && pinned="pinned to CPUs ${cpus[*]}"
echo "Lumvark benchmark on $(nproc) cores, $(date -u +%F), data in $place, $runs pairs a path, $pinned"
echo
printf '%-9s %18s %18s %14s %10s\n' text "file->file ratio" "pipe->pipe ratio" "instr/byte" "peak KiB"
for text in "${texts[@]}"; do
    printf '%-9s %18.3f %18.3f %14s %10s\n' "$text" "$(ratio file_to_file "$text")" \
        "$(ratio pipe_to_pipe "$text")" "$(instructions_per_byte "$pager" "$text.64.txt")" \
        "$(peak_kib "$text.txt")"
done
echo "targets: ratios <= 1.15 (ascii, cyrillic, cjk); instr/byte <= 0.8 ascii, 1.5 cyrillic,"
echo "         4.0 cjk; peak memory <= 2048 KiB, the same for every size of input"

echo
"$build/bench/make_text" lines 1024 > small.txt
"$build/bench/make_text" single $((1 << 30)) > single.txt
echo "Peak memory, 1 KiB of lines: $(peak_kib small.txt) KiB; one line of 1 GiB: $(peak_kib single.txt) KiB"
rm -f single.txt

echo
head -c $((200 << 20)) ascii.txt > terminal.txt
: > pager.times; : > cat.times; : > ratios
# In pairs, as above: the time cat itself takes here can change by half from one run to the next.
for ((i = 0; i < runs; i++)); do
    a=$("$build/bench/terminal_bench" continuous terminal.txt "$pager")
    b=$("$build/bench/terminal_bench" stream terminal.txt cat)
    echo "$a" >> pager.times; echo "$b" >> cat.times
    awk -v a="$a" -v b="$b" 'BEGIN { print a / b }' >> ratios
done
echo "Into a pseudo-terminal, 200 MiB paged continuously: pager $(median < pager.times) s, cat $(median < cat.times) s;"
printf '  median ratio of pairs %.3f (target: within 1.3x)\n' "$(median < ratios)"
echo "From a key to the next page on a pseudo-terminal: $("$build/bench/terminal_bench" keys ascii.64.txt "$pager" 200) us"

if [ -x "$build/bench/stream_benchmark" ]; then
    echo
    echo "The streams alone, passing stretches of 23 chunks over an in-memory platform:"
    "$build/bench/stream_benchmark" --benchmark_min_time=0.5 2>/dev/null | grep '^BM_' | sed 's/^/  /'
fi
