#!/usr/bin/env bash
# Benchmarks of lariat's transfers against their floors; see bench/README.md.
#
#   bench/run.sh            all benchmarks, 5 interleaved repetitions each
#   REPS=3 bench/run.sh     fewer repetitions
#   ONLY=ad bench/run.sh    a subset of the benchmarks a, b, c, d, e
#
# Builds a Release tree in build-bench/ (BUILD=dir to change), serves generated data
# with a private nginx on 127.0.0.1, prints a table, and stops nginx on exit.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BENCH=$ROOT/bench
BUILD=${BUILD:-$ROOT/build-bench}
REPS=${REPS:-5}
ONLY=${ONLY:-abcde}
LINES=5162220     # "line NNNNNNN\n" is 13 bytes: 67108860 bytes, just under 64 MiB
COPIES=16         # the download is 16 copies of that body: just under 1 GiB
GETS=5000
SMALL_LINES=10
ESCAPES=200000
ESC_TEXT='name=a value/with+signs&more'
ESC_EXPECT='name%3Da%20value%2Fwith%2Bsigns%26more'
LONGRUN=10000    # transfers of the long run (e), in one program
FORM_LINES=4     # lines of nginx's answer to a form POST

say() { printf '%s\n' "$*" >&2; }
die() { say "run.sh: $*"; exit 1; }
wants() { [[ $ONLY == *"$1"* ]]; }

# --- tools -----------------------------------------------------------------------
have() { command -v "$1" >/dev/null 2>&1 || [ -e "$1" ]; }
need() {   # need COMMAND-OR-FILE PACKAGE [optional]: install PACKAGE as root when missing
  have "$1" && return 0
  if [ "$(id -u)" = 0 ] && have apt-get; then
    say "installing $2"
    { apt-get install -y -qq "$2" || { apt-get update -qq && apt-get install -y -qq "$2"; }; } \
      >/dev/null 2>&1 && have "$1" && return 0
  fi
  [ "${3:-}" = optional ] && return 1
  die "$1 is missing (Debian package $2)"
}
need cmake cmake
need cc gcc
need curl-config libcurl4-openssl-dev
need /usr/include/rexxsaa.h libregina3-dev
need /usr/sbin/nginx nginx-light
need /usr/bin/time time
need regina regina-rexx
HAVE_CURL=1
need curl curl optional || { HAVE_CURL=0; say "curl command missing: (b2) is skipped"; }

# --- build -------------------------------------------------------------------------
WORK=
NGINX_PID=
cleanup() {
  if [ -n "$NGINX_PID" ]; then
    kill "$NGINX_PID" 2>/dev/null || true
    wait "$NGINX_PID" 2>/dev/null || true
  fi
  if [ -n "$WORK" ]; then rm -rf "$WORK"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM
export DEBIAN_FRONTEND=noninteractive

# Work in tmpfs when it has room for the data and one download; the disk otherwise.
base=${TMPDIR:-/tmp}
if [ -d /dev/shm ] && [ "$(df -Pk /dev/shm | awk 'NR == 2 { print $4 }')" -gt 3000000 ]; then
  base=/dev/shm
fi
WORK=$(mktemp -d "$base/lariat-bench.XXXXXX")
chmod 755 "$WORK"       # nginx's workers may run as another user
export BENCH_TMP=$WORK

say "building (Release) in $BUILD"
{
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DLARIAT_TESTS=OFF &&
  cmake --build "$BUILD" -j "$(nproc)" &&
  mkdir -p "$BUILD/bench" &&
  cc -O2 -Wall -Wextra -o "$BUILD/bench/curlfloor" "$BENCH/curlfloor.c" -lcurl &&
  cc -O2 -Wall -Wextra -o "$BUILD/bench/rexxhost" "$BENCH/rexxhost.c" -lcurl -lregina
} > "$WORK/build.log" 2>&1 || { cat "$WORK/build.log" >&2; die "build failed"; }
LARIAT=$BUILD/bin/lariat
CURLFLOOR=$BUILD/bench/curlfloor
REXXHOST=$BUILD/bench/rexxhost

# --- data ----------------------------------------------------------------------------
say "generating data in $WORK"
mkdir -p "$WORK/www" "$WORK/nginx"
awk -v n=$LINES 'BEGIN { for (i = 1; i <= n; i++) printf "line %07d\n", i }' > "$WORK/www/lines.txt"
if wants a; then
  for ((i = 0; i < COPIES; i++)); do cat "$WORK/www/lines.txt"; done > "$WORK/www/big.bin"
fi
head -n $SMALL_LINES "$WORK/www/lines.txt" > "$WORK/www/small.txt"
chmod 755 "$WORK/www"; chmod 644 "$WORK/www"/*
BIG_SIZE=$((LINES * 13 * COPIES))
SMALL_SIZE=$((SMALL_LINES * 13))
[ "$(stat -c %s "$WORK/www/lines.txt")" = $((LINES * 13)) ] || die "generated data has the wrong size"

# --- nginx on loopback ---------------------------------------------------------------
NG=$WORK/nginx
start_nginx() {   # start_nginx PORT: 0 once it listens, 1 when it could not start
  cat > "$NG/nginx.conf" <<EOF
worker_processes 2;
pid $NG/nginx.pid;
error_log $NG/error.log warn;
events { worker_connections 256; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_requests 1000000;
  default_type application/octet-stream;
  client_body_temp_path $NG/body;
  proxy_temp_path $NG/proxy;
  fastcgi_temp_path $NG/fastcgi;
  uwsgi_temp_path $NG/uwsgi;
  scgi_temp_path $NG/scgi;
  server {
    listen 127.0.0.1:$1;
    root $WORK/www;
    location = /form {
      default_type text/plain;
      return 200 "form\\nreceived\\nby\\nnginx\\n";
    }
  }
}
EOF
  /usr/sbin/nginx -p "$NG/" -c "$NG/nginx.conf" -g 'daemon off;' 2>>"$NG/error.log" &
  NGINX_PID=$!
  for ((t = 0; t < 50; t++)); do
    kill -0 "$NGINX_PID" 2>/dev/null || break
    if (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; then return 0; fi
    sleep 0.1
  done
  kill "$NGINX_PID" 2>/dev/null || true
  wait "$NGINX_PID" 2>/dev/null || true
  NGINX_PID=
  return 1
}
PORT=
for ((try = 0; try < 10; try++)); do
  p=$((20000 + RANDOM % 40000))
  (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null && continue   # taken
  if start_nginx $p; then PORT=$p; break; fi
done
[ -n "$PORT" ] || { cat "$NG/error.log" >&2; die "nginx did not start"; }
URL=http://127.0.0.1:$PORT
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY LARIAT_DEBUG LARIAT_DEBUGFILE
export no_proxy=127.0.0.1 NO_PROXY=127.0.0.1
say "nginx (pid $NGINX_PID) serves $WORK/www at $URL; $REPS repetitions, $(nproc) cores"

# --- measuring -----------------------------------------------------------------------
RES=$WORK/results
mkdir -p "$RES"
# measure NAME COMMAND...: one run; appends "microseconds max-RSS-KiB last-output-line"
# to the results of NAME. A run that fails (a failed check) stops the script.
measure() {
  local name=$1 t0 t1 out; shift
  t0=$(date +%s%N)
  if ! /usr/bin/time -f %M -o "$WORK/rss" "$@" > "$WORK/out" 2> "$WORK/err"; then
    cat "$WORK/out" "$WORK/err" >&2
    die "$name failed: $*"
  fi
  t1=$(date +%s%N)
  out=$(tail -n 1 "$WORK/out")
  echo "$(((t1 - t0) / 1000)) $(tail -n 1 "$WORK/rss") $out" >> "$RES/$name"
}
# median NAME FIELD: the median of one field over the runs of NAME
median() { awk -v f="$2" '{ print $f }' "$RES/$1" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
peak() { awk 'BEGIN { m = 0 } $2 > m { m = $2 } END { print m }' "$RES/$1"; }

ROWS=$WORK/rows
: > "$ROWS"
# ratio NAME FLOOR [FIELD]: median FIELD (1: wall time, 3: the program's own figure)
# of NAME over that of FLOOR
ratio() { awk -v a="$(median "$1" "${3:-1}")" -v b="$(median "$2" "${3:-1}")" 'BEGIN { printf "%.2f", a / b }'; }
rss_ratio() { awk -v a="$(peak "$1")" -v b="$(peak "$2")" 'BEGIN { printf "%.2f", a / b }'; }
# row LABEL NAME FLOOR [FIELD]: one line of the table
row() {
  local fig=
  [ "${4:-1}" = 1 ] || fig=$(median "$2" "$4")
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$(median "$2" 1)" "$fig" "$(ratio "$2" "$3" "${4:-1}")" \
    "$(peak "$2")" "$(rss_ratio "$2" "$3")" >> "$ROWS"
}
VERDICTS=$WORK/verdicts
: > "$VERDICTS"
# verdict TEXT VALUE OP LIMIT: records whether a target is met (OP is <= or >=)
verdict() {
  local ok
  ok=$(awk -v v="$2" -v l="$4" -v op="$3" 'BEGIN { print ((op == "<=") ? (v <= l) : (v >= l)) }')
  printf '%-58s %s\n' "$1: $2 (target $3 $4)" "$([ "$ok" = 1 ] && echo met || echo MISSED)" >> "$VERDICTS"
}

if wants a; then
  say "(a) download of $BIG_SIZE bytes to a file"
  for ((r = 0; r < REPS; r++)); do
    measure a.lariat "$LARIAT" "$BENCH/download.rexx" "$URL/big.bin" "$WORK/download.bin" "$BIG_SIZE"
    rm -f "$WORK/download.bin"
    measure a.c "$CURLFLOOR" download "$URL/big.bin" "$WORK/download.bin" "$BIG_SIZE"
    rm -f "$WORK/download.bin"
  done
  row "(a) 1 GiB to OUTFILE: lariat" a.lariat a.c
  row "    C, libcurl to a file (floor)" a.c a.c
  verdict "(a) time vs floor" "$(ratio a.lariat a.c)" "<=" 1.10
  verdict "(a) peak memory, MiB" "$(awk -v k="$(peak a.lariat)" 'BEGIN { printf "%.1f", k / 1024 }')" "<=" 32
fi

if wants b; then
  say "(b) $LINES lines into a stem"
  for ((r = 0; r < REPS; r++)); do
    measure b.lariat "$LARIAT" "$BENCH/outstem.rexx" lariat "$URL/lines.txt" $LINES
    measure b.pool "$REXXHOST" "$BENCH/outstem.rexx" pool "$URL/lines.txt" $LINES
    if [ $HAVE_CURL = 1 ]; then
      measure b.linein regina "$BENCH/outstem.rexx" linein "$URL/lines.txt" $LINES
    fi
  done
  row "(b) 64 MiB to OUTSTEM: lariat" b.lariat b.pool
  row "    C host, variable pool (floor)" b.pool b.pool
  verdict "(b) time vs floor" "$(ratio b.lariat b.pool)" "<=" 1.3
  verdict "(b) peak memory vs floor" "$(rss_ratio b.lariat b.pool)" "<=" 1.3
  if [ $HAVE_CURL = 1 ]; then
    row "    curl command + linein loop" b.linein b.pool
    verdict "(b) linein path time vs lariat" "$(ratio b.linein b.lariat)" ">=" 5
  fi
fi

if wants c; then
  say "(c) $GETS small GETs on one handle"
  for ((r = 0; r < REPS; r++)); do
    measure c.lariat "$LARIAT" "$BENCH/gets.rexx" "$URL/small.txt" $GETS $SMALL_LINES
    measure c.c "$CURLFLOOR" gets "$URL/small.txt" $GETS "$SMALL_SIZE"
  done
  row "(c) $GETS GETs, OUTSTEM: lariat" c.lariat c.c
  row "    C loop, one easy handle (floor)" c.c c.c
  verdict "(c) time vs floor" "$(ratio c.lariat c.c)" "<=" 1.25
fi

if wants d; then
  say "(d) $ESCAPES calls"
  for ((r = 0; r < REPS; r++)); do
    measure d.lariat "$LARIAT" "$BENCH/escape.rexx" lariat $ESCAPES "$ESC_EXPECT" "$ESC_TEXT"
    measure d.echo "$REXXHOST" "$BENCH/escape.rexx" echo $ESCAPES "$ESC_EXPECT" "$ESC_TEXT"
    measure d.libcurl "$CURLFLOOR" escape "$ESC_TEXT" $ESCAPES "$ESC_EXPECT"
  done
  row "(d) CurlEscape, ns/call: lariat" d.lariat d.echo 3
  row "    trivial C function (floor)" d.echo d.echo 3
  row "    curl_easy_escape alone, from C" d.libcurl d.echo 3
  verdict "(d) cost per call vs floor" "$(ratio d.lariat d.echo 3)" "<=" 2
fi

LONGRUN_TEXT=
if wants e; then
  say "(e) $LONGRUN form POSTs with stems and a header list, in one program (one run)"
  measure e.lariat "$LARIAT" "$BENCH/longrun.rexx" "$URL/form" $LONGRUN $FORM_LINES
  read -r e_us e_peak e_growth e_early e_end < "$RES/e.lariat"
  LONGRUN_TEXT=$(printf '(e) %d transfers in %.1f s: resident %d KiB after %d, %d KiB after %d (%+.2f%%), peak %.1f MiB' \
    $LONGRUN "$(awk -v u="$e_us" 'BEGIN { print u / 1e6 }')" "$e_early" $((LONGRUN / 10)) "$e_end" $LONGRUN \
    "$e_growth" "$(awk -v k="$e_peak" 'BEGIN { print k / 1024 }')")
  verdict "(e) resident memory growth, 1/10 to all, %" "$e_growth" "<=" 10
fi

# --- the table -------------------------------------------------------------------------
printf '\n%-38s %9s %9s %9s %9s %9s\n' "benchmark ($REPS runs, $(nproc) cores)" "median s" "figure" \
  "vs floor" "peak MiB" "vs floor"
awk -F '\t' '{ printf "%-38s %9.3f %9s %8.2fx %9.1f %8.2fx\n", $1, $2 / 1e6, $3, $4, $5 / 1024, $6 }' "$ROWS"
echo
echo "figure (d): ns per call; for the REXX rows net of the same loop without the call."
[ -z "$LONGRUN_TEXT" ] || echo "$LONGRUN_TEXT"
echo "Targets:"
cat "$VERDICTS"
