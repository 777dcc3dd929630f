#!/bin/sh
# Builds lariat and runs the example program through it.
set -e
cd "$(dirname "$0")/.."
sh scripts/deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target lariat
build/bin/lariat examples/hello.rexx
