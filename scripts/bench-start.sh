#!/usr/bin/env bash
# The start as the desk feels it: the whole process, from exec to exit right after the members'
# card is first painted, under an X server (Xvfb), paired with an empty Qt Widgets window in a program
# of its own, started the same way. Each round runs both, in alternating order; the medians, and the
# median of the rounds' ratios, are printed. Each side exits 0 only once its window has been painted:
# a round counts only when both runs did, and the rounds dropped are counted and printed.
#
# What each side loads:
#   start  bench_members --child start: the program's start as main() runs it (the main window's
#          load on the stress data until the members' card is painted, the splash's ticks run at
#          once). It links every library of the program (Qt Core, Gui, Widgets, Sql, Network,
#          SerialPort, PrintSupport, Charts and Multimedia, with the OpenGL and DBus modules they
#          bring, and SQLite) and Google Benchmark; at run time it loads the X platform plugin, the
#          GTK platform theme, the SQLite driver and the GIF, ICO and JPEG image plugins.
#   bare   bench_bare_window: an empty 800 x 600 QWidget after the same QApplication set-up, left at
#          its first paint. It links Qt Widgets alone (with Qt Gui, Core and DBus); at run time it
#          loads the X platform plugin and the GTK platform theme.
# What separates them is what any program of the desk's size pays (loading and relocating the Qt
# modules it links) and the start's own work: the database files opened and first read, the main
# window and the card built and painted.
#
# Usage: scripts/bench-start.sh BENCH_MEMBERS DATA_FOLDER [ROUNDS] [CPUS]
#   BENCH_MEMBERS  the bench_members executable of a Release build (bench_bare_window beside it)
#   DATA_FOLDER    the folder of the stress database (RIDEVO_BENCH_DATA; bench_members makes it)
#   ROUNDS         pairs to run (default 20); CPUS: the cores to pin to (default 2,3)
set -euo pipefail
bench="$1"
data="$2"
rounds="${3:-20}"
cpus="${4:-2,3}"
bare="$(dirname "$bench")/bench_bare_window"
[[ -x "$bare" ]] || { echo "no $bare: build the target bench_bare_window" >&2; exit 1; }

work="$(mktemp -d)"
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
printf '[Server]\r\nDirDB=%s\r\n' "$data" >"$work/RidevoRereruza.ini"

display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1

# Microseconds of one whole process, or "failed" when it did not paint its window and exit 0.
timed() {
    local start end status=0
    start=$(date +%s%N)
    DISPLAY="$display" QT_QPA_PLATFORM=xcb taskset -c "$cpus" "$@" >/dev/null 2>&1 || status=$?
    end=$(date +%s%N)
    if ((status == 0)); then echo $(((end - start) / 1000)); else echo failed; fi
}
run() {
    case "$1" in
    start) timed "$bench" --child start --folder "$work" ;;
    bare) timed "$bare" ;;
    esac
}

run start >/dev/null # the first start reads the files into the cache
run bare >/dev/null
dropped=0
: >"$work/times"
for ((i = 0; i < rounds; i++)); do
    if ((i % 2 == 0)); then
        s=$(run start)
        b=$(run bare)
    else
        b=$(run bare)
        s=$(run start)
    fi
    if [[ "$s" == failed || "$b" == failed ]]; then
        dropped=$((dropped + 1))
        continue
    fi
    echo "$s $b" >>"$work/times"
done
counted=$((rounds - dropped))
if ((counted == 0)); then
    echo "no round counted: every one of the $rounds rounds had a run that did not paint or exit 0" >&2
    exit 1
fi

median() { sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
start=$(cut -d' ' -f1 "$work/times" | median)
bare=$(cut -d' ' -f2 "$work/times" | median)
ratio=$(awk '{printf "%.4f\n", $1 / $2}' "$work/times" | median)
awk -v s="$start" -v b="$bare" -v r="$ratio" -v n="$counted" -v d="$dropped" 'BEGIN {
    printf "whole process to the card painted: %.1f ms, empty Qt Widgets window alone: %.1f ms, " \
        "ratio of the medians %.2fx, median ratio of the pairs %.2fx (%d pairs; %d dropped: a run did " \
        "not paint or exit 0)\n", s / 1000, b / 1000, s / b, r, n, d }'
