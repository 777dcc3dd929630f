#!/bin/sh
# Builds lariat, starts the project's loopback HTTP server and runs an example that
# fetches a page from it through the package; the server is stopped afterwards.
set -e
cd "$(dirname "$0")/.."
sh scripts/deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target lariat
STATE=$(mktemp -d)
trap '/usr/bin/python3 tests/servers/fixture.py stop --state "$STATE" >/dev/null 2>&1; rm -rf "$STATE"' EXIT
/usr/bin/python3 tests/servers/fixture.py start --state "$STATE" >/dev/null
URL=$(/usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["http"]["url"])' "$STATE/servers.json")
build/bin/lariat examples/hello.rexx
build/bin/lariat examples/get.rexx "$URL/bytes?lines=5"
