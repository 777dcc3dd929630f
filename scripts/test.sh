#!/bin/sh
# Builds lariat and runs the whole test suite, in a normal build and in a build with
# AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer.
set -e
cd "$(dirname "$0")/.."
sh scripts/deps.sh
JOBS=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLARIAT_WERROR=ON -DLARIAT_STYLE=ON >/dev/null
cmake --build build -j "$JOBS"
(cd build && ctest --output-on-failure -j "$JOBS")

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DLARIAT_SANITIZE=ON -DLARIAT_WERROR=ON -DLARIAT_STYLE=OFF >/dev/null
cmake --build build-sanitize -j "$JOBS"
(cd build-sanitize && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$JOBS")
