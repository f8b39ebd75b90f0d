#!/usr/bin/env bash
# The start as the desk feels it: the whole process, from exec to exit right after the members'
# card is first painted, under an X server (Xvfb), paired with a bare Qt window (an empty QWidget
# after the same QApplication set-up) started the same way. Each round runs both, in alternating
# order; the medians and their ratio are printed.
#
# Usage: scripts/bench-start.sh BENCH_MEMBERS DATA_FOLDER [ROUNDS] [CPUS]
#   BENCH_MEMBERS  the bench_members executable of a Release build (it runs the children)
#   DATA_FOLDER    the folder of the stress database (RIDEVO_BENCH_DATA; bench_members makes it)
#   ROUNDS         pairs to run (default 20); CPUS: the cores to pin to (default 2,3)
set -euo pipefail
bench="$1"
data="$2"
rounds="${3:-20}"
cpus="${4:-2,3}"

work="$(mktemp -d)"
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
printf '[Server]\r\nDirDB=%s\r\n' "$data" >"$work/RidevoRereruza.ini"

display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1

# Milliseconds of one whole child process.
run() {
    local start end
    start=$(date +%s%N)
    DISPLAY="$display" QT_QPA_PLATFORM=xcb taskset -c "$cpus" "$bench" --child "$1" --folder "$work" >/dev/null
    end=$(date +%s%N)
    echo $(((end - start) / 1000))
}

run start >/dev/null # the first start reads the files into the cache
run bare >/dev/null
for ((i = 0; i < rounds; i++)); do
    if ((i % 2 == 0)); then
        echo "start $(run start)" >>"$work/times"
        echo "bare $(run bare)" >>"$work/times"
    else
        echo "bare $(run bare)" >>"$work/times"
        echo "start $(run start)" >>"$work/times"
    fi
done

median() { grep "^$1 " "$work/times" | cut -d' ' -f2 | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
start=$(median start)
bare=$(median bare)
awk -v s="$start" -v b="$bare" -v n="$rounds" 'BEGIN {
    printf "whole process to the card painted: %.1f ms, bare Qt window: %.1f ms, ratio %.2fx (median of %d pairs)\n",
        s / 1000, b / 1000, s / b, n }'
