#!/usr/bin/env bash
# Builds the program and its tests with AddressSanitizer and UndefinedBehaviorSanitizer, warnings
# as errors, and runs the whole suite headless. The build is a unity build (each folder's files
# compiled a batch at a time, so the Qt headers are read once a batch) with line tables only for
# debug information: enough for the sanitizers' stack traces, at about half the compile time.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
build="$root/build-test"
jobs="$(nproc)"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DWITH_SANITIZERS=ON -DWARNINGS_AS_ERRORS=ON \
    -DBUILD_TESTING=ON -DBUILD_BENCHMARKS=ON \
    -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16 -DCMAKE_CXX_FLAGS_DEBUG=-g1 >/dev/null
cmake --build "$build" -j "$jobs"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs" --timeout 300
