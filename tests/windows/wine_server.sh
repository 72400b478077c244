#!/bin/sh
# Starts a wine server that outlives the programs of a test run, making the prefix at the first
# run, or ends it with everything it runs. Under the WINEPREFIX of the environment; the tests
# keep their files under LUMVARK_WINE_SCRATCH.
set -e
case "$1" in
start)
    mkdir -p "$WINEPREFIX" "$LUMVARK_WINE_SCRATCH"
    wineserver -k 2>/dev/null || true # one left by a run cut short, perhaps not persistent
    # Persistent for a minute after the last program: a run cut short leaves nothing behind.
    # Neither the server nor the services that wineboot starts may hold the test run's output
    # open: the run would wait for them.
    wineserver -p60 </dev/null >/dev/null 2>&1
    log="$LUMVARK_WINE_SCRATCH/wineboot.log"
    wineboot --init </dev/null >"$log" 2>&1 || { cat "$log"; exit 1; }
    ;;
stop)
    wineserver -k || true # already gone by itself
    # What tests cut short left: their terminals' servers, by the sockets they listen on.
    for socket in "$LUMVARK_WINE_SCRATCH"/*/tmux; do
        [ -S "$socket" ] && tmux -S "$socket" kill-server 2>/dev/null || true
    done
    rm -rf "$LUMVARK_WINE_SCRATCH"
    ;;
esac
