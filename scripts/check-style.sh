#!/bin/sh
# The house rules, checked: every C and C++ source as clang-format writes it
# (.clang-format), every C++ source clean under clang-tidy (.clang-tidy).
#
#   scripts/check-style.sh BUILD_DIR     BUILD_DIR holds compile_commands.json
set -e
cd "$(dirname "$0")/.."
BUILD=${1:?usage: check-style.sh BUILD_DIR}
SOURCES=$(git ls-files '*.c' '*.cpp' '*.h' | grep -v '/corpus/')
clang-format --dry-run --Werror $SOURCES
TIDY=$(git ls-files '*.cpp' | grep -v '/corpus/' | grep -v '^bench/')
# run-clang-tidy takes regular expressions: each file by its full path.
FILES=$(for f in $TIDY; do printf '%s$ ' "$(pwd)/$f"; done)
run-clang-tidy -p "$BUILD" -j "$(nproc)" -quiet $FILES >"$BUILD/clang-tidy.log" 2>&1 || {
  sed 's/\x1b\[[0-9;]*m//g' "$BUILD/clang-tidy.log" | grep -E -A3 '(warning|error):' | head -100
  echo "check-style: clang-tidy found faults (all of them in $BUILD/clang-tidy.log)" >&2
  exit 1
}
