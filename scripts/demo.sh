#!/bin/sh
# Builds lariat (without its tests), starts the project's loopback HTTP server and runs
# an example that fetches a page from it through the package; the server is stopped
# afterwards.
set -e
cd "$(dirname "$0")/.."
sh scripts/deps.sh demo
cmake -S . -B build-demo -DLARIAT_TESTS=OFF >/dev/null
cmake --build build-demo -j "$(nproc)" --target lariat
STATE=$(mktemp -d)
trap '/usr/bin/python3 tests/servers/fixture.py stop --state "$STATE" >/dev/null 2>&1; rm -rf "$STATE"' EXIT
/usr/bin/python3 tests/servers/fixture.py start --only-http --state "$STATE" >/dev/null
URL=$(/usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["http"]["url"])' "$STATE/servers.json")
build-demo/bin/lariat examples/hello.rexx
build-demo/bin/lariat examples/get.rexx "$URL/bytes?lines=5"
