#!/usr/bin/env bash
# Builds the program and starts it on a program folder of its own (default: ./run), which gets a
# fresh embedded database on first start. Usage: scripts/run.sh [FOLDER]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
build="$root/build-run"
folder="${1:-$root/run}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
mkdir -p "$folder"
# Templates and sounds travel with the program; copy the current ones into the folder.
cmake -DSOURCE="$root" -DDESTINATION="$folder" -P "$root/src/app/CopyProgramFiles.cmake"
exec "$build/bin/RidevoRereruza" --folder "$folder"
