#!/usr/bin/env bash
# Benchmarks of lariat's transfers against their floors; see bench/README.md.
#
#   bench/run.sh            all benchmarks, 5 interleaved repetitions each
#   REPS=3 bench/run.sh     fewer repetitions
#   ONLY=ad bench/run.sh    a subset of the benchmarks a to n and p
#   ONLY=l bench/run.sh     only the instruction counts (under callgrind, a few minutes)
#
# Builds a Release tree in build-bench/ (BUILD=dir to change), serves generated data
# with a private nginx on 127.0.0.1 (HTTP, and HTTP/2 over TLS) and a delaying server,
# prints a table, and stops the servers on exit.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BENCH=$ROOT/bench
BUILD=${BUILD:-$ROOT/build-bench}
REPS=${REPS:-5}
ONLY=${ONLY:-abcdefghijklmnp}
LINES=5162220     # "line NNNNNNN\n" is 13 bytes: 67108860 bytes, just under 64 MiB
COPIES=16         # the download is 16 copies of that body: just under 1 GiB
GETS=5000
SMALL_LINES=10
ESCAPES=200000
ESC_TEXT='name=a value/with+signs&more'
ESC_EXPECT='name%3Da%20value%2Fwith%2Bsigns%26more'
LONGRUN=10000    # transfers of the long run (e), in one program
FORM_LINES=4     # lines of nginx's answer to a form POST
PARALLEL=200     # GETs at once (f), each answered after DELAY_MS
DELAY_MS=50
H2_GETS=1000     # GETs multiplexed over one HTTP/2 connection (g)
SCALES="50000 200000"   # elements of the lists and MIME structures of (k)
PIPE_GETS=5000   # GETs of (p), at most PIPE_PARALLEL at once, each delayed 10 to 190 ms by its number
PIPE_PARALLEL=20
PIPE_LONG=50000  # (p)'s GETs of the run whose memory is compared
# The instruction counts of (l): small enough for callgrind, which runs some 50 times slower.
COUNT_LINES=161319      # lines of a body just under 2 MiB
COUNT_GETS=1000
COUNT_CALLS=20000       # calls more in the second run than in the first
COUNT_PARALLEL=100
COUNT_H2=200

say() { printf '%s\n' "$*" >&2; }
die() { say "run.sh: $*"; exit 1; }
wants() { [[ $ONLY == *"$1"* ]]; }

# --- tools -----------------------------------------------------------------------
have() { command -v "$1" >/dev/null 2>&1 || [ -e "$1" ]; }
install_package() {   # install_package PACKAGE: as root, with apt-get; 1 when that is not possible
  [ "$(id -u)" = 0 ] && have apt-get || return 1
  say "installing $1"
  { apt-get install -y -qq "$1" || { apt-get update -qq && apt-get install -y -qq "$1"; }; } >/dev/null 2>&1
}
need() {   # need COMMAND-OR-FILE PACKAGE [optional]: install PACKAGE as root when missing
  have "$1" && return 0
  install_package "$2" && have "$1" && return 0
  [ "${3:-}" = optional ] && return 1
  die "$1 is missing (Debian package $2)"
}
need cmake cmake
need cc gcc
need curl-config libcurl4-openssl-dev
need /usr/include/rexxsaa.h libregina3-dev
need /usr/include/rapidjson/reader.h rapidjson-dev
need /usr/sbin/nginx nginx-light
need /usr/bin/time time
need regina regina-rexx
need /usr/bin/python3 python3
need openssl openssl
HAVE_CURL=1
need curl curl optional || { HAVE_CURL=0; say "curl command missing: (b2) is skipped"; }
# pycurl, for comparison rows, from Debian's package for the system's python3
PYTHON=/usr/bin/python3
HAVE_PYCURL=1
pycurl() { $PYTHON -c 'import pycurl' 2>/dev/null; }
pycurl || { install_package python3-pycurl && pycurl; } || { HAVE_PYCURL=0; say "pycurl missing: its rows are skipped"; }
if wants l && ! need valgrind valgrind optional; then
  ONLY=${ONLY//l/}
  say "valgrind missing: (l) is skipped"
fi

# --- build -------------------------------------------------------------------------
WORK=
NGINX_PID=
DELAY_PID=
cleanup() {
  for pid in $NGINX_PID $DELAY_PID; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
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
if wants a || wants h || wants i || wants j; then
  for ((i = 0; i < COPIES; i++)); do cat "$WORK/www/lines.txt"; done > "$WORK/www/big.bin"
fi
head -n $SMALL_LINES "$WORK/www/lines.txt" > "$WORK/www/small.txt"
if wants l; then head -n $COUNT_LINES "$WORK/www/lines.txt" > "$WORK/www/count.txt"; fi
chmod 755 "$WORK/www"; chmod 644 "$WORK/www"/*
BIG_SIZE=$((LINES * 13 * COPIES))
SMALL_SIZE=$((SMALL_LINES * 13))
[ "$(stat -c %s "$WORK/www/lines.txt")" = $((LINES * 13)) ] || die "generated data has the wrong size"

# --- nginx on loopback ---------------------------------------------------------------
NG=$WORK/nginx
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 \
  -keyout "$NG/key.pem" -out "$NG/cert.pem" >/dev/null 2>&1 || die "openssl could not make a certificate"
# start_nginx PORT TLSPORT: 0 once both listen, 1 when it could not start
start_nginx() {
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
  server {
    listen 127.0.0.1:$2 ssl http2;
    ssl_certificate $NG/cert.pem;
    ssl_certificate_key $NG/key.pem;
    http2_max_concurrent_streams 128;
    root $WORK/www;
  }
}
EOF
  /usr/sbin/nginx -p "$NG/" -c "$NG/nginx.conf" -g 'daemon off;' 2>>"$NG/error.log" &
  NGINX_PID=$!
  for ((t = 0; t < 50; t++)); do
    kill -0 "$NGINX_PID" 2>/dev/null || break
    if (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && (exec 3<>"/dev/tcp/127.0.0.1/$2") 2>/dev/null; then
      return 0
    fi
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
  (exec 3<>"/dev/tcp/127.0.0.1/$((p + 1))") 2>/dev/null && continue
  if start_nginx $p $((p + 1)); then PORT=$p; break; fi
done
[ -n "$PORT" ] || { cat "$NG/error.log" >&2; die "nginx did not start"; }
URL=http://127.0.0.1:$PORT
H2URL=https://127.0.0.1:$((PORT + 1))

# The delaying server of (f) and (p): it prints the port it listens on.
if wants f || wants p; then
  $PYTHON "$BENCH/delay.py" "$WORK/www/small.txt" $DELAY_MS > "$WORK/delay.port" 2> "$WORK/delay.log" &
  DELAY_PID=$!
  for ((t = 0; t < 50; t++)); do
    [ -s "$WORK/delay.port" ] && break
    kill -0 "$DELAY_PID" 2>/dev/null || break
    sleep 0.1
  done
  [ -s "$WORK/delay.port" ] || { cat "$WORK/delay.log" >&2; die "the delaying server did not start"; }
  DELAY_URL=http://127.0.0.1:$(head -n 1 "$WORK/delay.port")/small.txt
fi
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
# row LABEL NAME FLOOR [FIELD [RATIO-FIELD]]: one line of the table; the figure is
# FIELD's median, the ratio that of RATIO-FIELD (FIELD when not given)
row() {
  local fig=
  [ "${4:-1}" = 1 ] || fig=$(median "$2" "$4")
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$(median "$2" 1)" "$fig" "$(ratio "$2" "$3" "${5:-${4:-1}}")" \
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
  verdict "(d) cost per call vs floor" "$(ratio d.lariat d.echo 3)" "<=" 1.5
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

if wants f; then
  say "(f) $PARALLEL GETs answered after $DELAY_MS ms each"
  for ((r = 0; r < REPS; r++)); do
    measure f.lariat "$LARIAT" "$BENCH/multi.rexx" multi "$DELAY_URL" $PARALLEL $SMALL_SIZE
    measure f.c "$CURLFLOOR" multi "$DELAY_URL" $PARALLEL $SMALL_SIZE
    [ $HAVE_PYCURL = 0 ] || measure f.pycurl $PYTHON "$BENCH/pycurl_bench.py" multi "$DELAY_URL" $PARALLEL $SMALL_SIZE
  done
  # The serial loop waits out every delay: one run is enough to see it.
  measure f.serial "$LARIAT" "$BENCH/multi.rexx" serial "$DELAY_URL" $PARALLEL $SMALL_SIZE
  row "(f) $PARALLEL delayed GETs: CurlMultiPerform" f.lariat f.c
  row "    C, libcurl's multi interface (floor)" f.c f.c
  [ $HAVE_PYCURL = 0 ] || row "    pycurl CurlMulti" f.pycurl f.c
  row "    CurlPerform in a loop (1 run)" f.serial f.c
  verdict "(f) CurlMultiPerform time vs floor" "$(ratio f.lariat f.c)" "<=" 1.2
  verdict "(f) serial loop time vs CurlMultiPerform" "$(ratio f.serial f.lariat)" ">=" 20
fi

if wants g; then
  say "(g) $H2_GETS GETs over one HTTP/2 connection with TLS"
  for ((r = 0; r < REPS; r++)); do
    measure g.lariat "$LARIAT" "$BENCH/multi.rexx" routine "$H2URL/small.txt" $H2_GETS $SMALL_SIZE "$NG/cert.pem"
    measure g.c "$CURLFLOOR" multi "$H2URL/small.txt" $H2_GETS $SMALL_SIZE "$NG/cert.pem"
    measure g.stems "$LARIAT" "$BENCH/multi.rexx" multi "$H2URL/small.txt" $H2_GETS $SMALL_SIZE "$NG/cert.pem"
    [ $HAVE_PYCURL = 0 ] ||
      measure g.pycurl $PYTHON "$BENCH/pycurl_bench.py" multi "$H2URL/small.txt" $H2_GETS $SMALL_SIZE "$NG/cert.pem"
  done
  row "(g) $H2_GETS GETs, HTTP/2, to a routine" g.lariat g.c 3 1
  row "    C, libcurl's multi interface (floor)" g.c g.c 3 1
  row "    the same, each body into its own stem" g.stems g.c 3 1
  [ $HAVE_PYCURL = 0 ] || row "    pycurl CurlMulti" g.pycurl g.c 3 1
  verdict "(g) CurlMultiPerform time vs floor" "$(ratio g.lariat g.c)" "<=" 1.3
  verdict "(g) connections made by CurlMultiPerform" "$(median g.lariat 3)" "<=" 1
fi

need_pool_floor() {   # the variable-pool floor of (b), measured here when (b) did not run
  [ -s "$RES/b.pool" ] && return 0
  for ((r = 0; r < REPS; r++)); do
    measure b.pool "$REXXHOST" "$BENCH/outstem.rexx" pool "$URL/lines.txt" $LINES
  done
}

BIG_LINES_TEXT=
if wants h; then
  say "(h) $LINES lines through a WRITEFUNCTION routine in line mode"
  need_pool_floor
  for ((r = 0; r < REPS; r++)); do
    measure h.lariat "$LARIAT" "$BENCH/stream.rexx" lines "$URL/lines.txt" $LINES
    [ $HAVE_PYCURL = 0 ] || measure h.pycurl $PYTHON "$BENCH/pycurl_bench.py" lines "$URL/lines.txt" $LINES
  done
  row "(h) 64 MiB in lines to a routine: lariat" h.lariat b.pool
  row "    (b)'s variable-pool floor" b.pool b.pool
  [ $HAVE_PYCURL = 0 ] || row "    pycurl, lines split in Python" h.pycurl b.pool
  verdict "(h) time vs (b)'s floor" "$(ratio h.lariat b.pool)" "<=" 1.3
  verdict "(h) peak memory, MiB" "$(awk -v k="$(peak h.lariat)" 'BEGIN { printf "%.1f", k / 1024 }')" "<=" 48
  # The 1 GiB body in lines runs once: it shows that memory does not grow with the body.
  measure h.big "$LARIAT" "$BENCH/stream.rexx" lines "$URL/big.bin" $((LINES * COPIES))
  read -r big_us big_peak big_count < "$RES/h.big"
  BIG_LINES_TEXT=$(printf '(h) 1 GiB, %d lines, to the routine in %.1f s, peak %.1f MiB' "$big_count" \
    "$(awk -v u="$big_us" 'BEGIN { print u / 1e6 }')" "$(awk -v k="$big_peak" 'BEGIN { print k / 1024 }')")
  verdict "(h) 1 GiB in lines, peak memory, MiB" "$(awk -v k="$big_peak" 'BEGIN { printf "%.1f", k / 1024 }')" \
    "<=" 48
fi

if wants i; then
  say "(i) $BIG_SIZE bytes through a WRITEFUNCTION routine in chunks"
  for ((r = 0; r < REPS; r++)); do
    measure i.lariat "$LARIAT" "$BENCH/stream.rexx" chunks "$URL/big.bin" "$BIG_SIZE"
    measure i.c "$CURLFLOOR" count "$URL/big.bin" "$BIG_SIZE"
  done
  row "(i) 1 GiB in chunks to a routine: lariat" i.lariat i.c
  row "    C, a write callback adding lengths" i.c i.c
  verdict "(i) time vs floor" "$(ratio i.lariat i.c)" "<=" 1.3
fi

if wants j; then
  say "(j) (a) with a progress routine"
  for ((r = 0; r < REPS; r++)); do
    measure j.progress "$LARIAT" "$BENCH/download.rexx" "$URL/big.bin" "$WORK/download.bin" "$BIG_SIZE" progress
    rm -f "$WORK/download.bin"
    measure j.plain "$LARIAT" "$BENCH/download.rexx" "$URL/big.bin" "$WORK/download.bin" "$BIG_SIZE"
    rm -f "$WORK/download.bin"
  done
  row "(j) 1 GiB to OUTFILE, progress routine" j.progress j.plain
  row "    the same without it" j.plain j.plain
  verdict "(j) time vs the same without it" "$(ratio j.progress j.plain)" "<=" 1.05
fi

SCALE_TEXT=
if wants k; then
  say "(k) header lists and MIME structures of $SCALES elements"
  for n in $SCALES; do
    for ((r = 0; r < REPS; r++)); do measure "k.$n" "$LARIAT" "$BENCH/scale.rexx" "$n"; done
    SCALE_TEXT+=$(printf '\n(k) %7d elements: %s ns per header line, %s ns per MIME part' "$n" \
      "$(median "k.$n" 3)" "$(median "k.$n" 4)")
  done
  set -- $SCALES
  verdict "(k) header line cost, $2 vs $1 elements" "$(ratio "k.$2" "k.$1" 3)" "<=" 1.5
  verdict "(k) MIME part cost, $2 vs $1 elements" "$(ratio "k.$2" "k.$1" 4)" "<=" 1.5
fi

if wants m; then
  say "(m) bodies a server makes large: 1 GiB of gzip in about 1 MB, a 256 MiB line"
  # The gzip body is sent as it is, declared gzip-encoded, by a server of its own; the
  # lines by nginx: 256 MiB without a line end, and 256 MiB of 13-byte lines.
  $PYTHON -c 'import sys, zlib
c = zlib.compressobj(9, zlib.DEFLATED, 31); z = bytes(1 << 20)
for _ in range(1024): sys.stdout.buffer.write(c.compress(z))
sys.stdout.buffer.write(c.flush())' > "$WORK/bomb.gz"
  head -c 268435456 /dev/zero | tr '\0' x > "$WORK/www/longline.bin"
  for ((i = 0; i < 4; i++)); do cat "$WORK/www/lines.txt"; done > "$WORK/www/lines4.txt"
  chmod 644 "$WORK/www/longline.bin" "$WORK/www/lines4.txt"
  $PYTHON "$BENCH/encoded.py" "$WORK/bomb.gz" > "$WORK/encoded.port" 2> "$WORK/encoded.log" &
  for ((t = 0; t < 50; t++)); do [ -s "$WORK/encoded.port" ] && break; sleep 0.1; done
  [ -s "$WORK/encoded.port" ] || { cat "$WORK/encoded.log" >&2; die "the gzip server did not start"; }
  BOMB_URL=http://127.0.0.1:$(head -n 1 "$WORK/encoded.port")/
  for ((r = 0; r < REPS; r++)); do
    measure m.routine "$LARIAT" "$BENCH/bounded.rexx" chunks "$BOMB_URL" 0 0
    measure m.outstem "$LARIAT" "$BENCH/bounded.rexx" outstem "$BOMB_URL" 100000000 63
    measure m.long "$LARIAT" "$BENCH/bounded.rexx" lines "$URL/longline.bin" 0 0
    measure m.lines "$LARIAT" "$BENCH/bounded.rexx" lines "$URL/lines4.txt" 0 0
  done
  row "(m) 1 GiB of gzip to a routine" m.routine m.routine
  row "    to OUTSTEM, MAXFILESIZE 100 MB" m.outstem m.routine
  row "(m) 256 MiB line to a line routine" m.long m.lines
  row "    256 MiB of 13-byte lines" m.lines m.lines
  verdict "(m) gzip to a routine, peak memory, MiB" "$(awk -v k="$(peak m.routine)" 'BEGIN { printf "%.1f", k / 1024 }')" \
    "<=" 48
  verdict "(m) long line time vs ordinary lines" "$(ratio m.long m.lines)" "<=" 1.5
  verdict "(m) long line peak memory, MiB" "$(awk -v k="$(peak m.long)" 'BEGIN { printf "%.1f", k / 1024 }')" "<=" 48
  rm -f "$WORK/www/longline.bin" "$WORK/www/lines4.txt"
fi

if wants n; then
  JSON_BYTES=104857600   # the JSON document: an array of objects, one a line, of 100 MiB
  JSON_GETS=1000000
  say "(n) a JSON document of $JSON_BYTES bytes parsed from a stem; $JSON_GETS CurlJsonGet calls"
  g++ -O2 -std=c++17 -Wall -Wextra -o "$BUILD/bench/jsonfloor" "$BENCH/jsonfloor.cpp" > "$WORK/jsonfloor.log" 2>&1 ||
    { cat "$WORK/jsonfloor.log" >&2; die "jsonfloor did not build (Debian packages g++ and rapidjson-dev)"; }
  json_count=$($PYTHON "$BENCH/json_doc.py" make "$WORK/www/doc.json" $JSON_BYTES)
  chmod 644 "$WORK/www/doc.json"
  json_size=$(stat -c %s "$WORK/www/doc.json")
  for ((r = 0; r < REPS; r++)); do
    measure n.lariat "$LARIAT" "$BENCH/json.rexx" parse "$URL/doc.json" "$json_count"
    measure n.floor "$BUILD/bench/jsonfloor" "$WORK/www/doc.json" "$json_count"
    measure n.python $PYTHON "$BENCH/json_doc.py" loads "$WORK/www/doc.json" "$json_count"
    measure n.fetch "$LARIAT" "$BENCH/json.rexx" fetch "$URL/doc.json" "$json_count"
    measure n.get "$LARIAT" "$BENCH/json.rexx" get $JSON_GETS
    measure n.echo "$REXXHOST" "$BENCH/json.rexx" echo $JSON_GETS
  done
  row "(n) 100 MiB of JSON, us: CurlJsonParse" n.lariat n.floor 3
  row "    RapidJSON's parse from C++ (floor)" n.floor n.floor 3
  row "    Python's json.loads" n.python n.floor 3
  row "    OUTSTEM fetch alone (memory's base)" n.fetch n.fetch
  row "(n) CurlJsonGet, ns/call" n.get n.echo 3
  row "    trivial C function (floor)" n.echo n.echo 3
  # What the parse adds: the peak with it less the peak of the fetch alone.
  json_times=$(awk -v p="$(peak n.lariat)" -v f="$(peak n.fetch)" -v s="$json_size" \
    'BEGIN { printf "%.2f", (p - f) * 1024 / s }')
  verdict "(n) CurlJsonParse time vs RapidJSON's parse" "$(ratio n.lariat n.floor 3)" "<=" 1.3
  verdict "(n) memory the parse adds, x the document" "$json_times" "<=" 3
  verdict "(n) CurlJsonGet cost per call vs floor" "$(ratio n.get n.echo 3)" "<=" 2
fi

# --- instruction counts (l) ------------------------------------------------------------
# Each program runs once under callgrind; its "Collected" total does not move with the
# machine's load as times do.
COUNTS=$WORK/counts
: > "$COUNTS"
# lariat's own share of a run: what its functions (the rows of functions.def) execute,
# less what they spend in the libcurl and interpreter calls they make. callgrind
# collects only between the entry to and the exit from the functions named here.
OWN_TOGGLES=()
for f in $(sed -n 's/^LARIAT_FUNCTION_ROW(\([A-Za-z]*\),.*/\1/p' "$ROOT/binding/functions.def") \
  curl_easy_setopt curl_easy_getinfo curl_easy_init curl_easy_cleanup curl_easy_pause curl_multi_init \
  curl_multi_cleanup curl_multi_add_handle curl_multi_remove_handle curl_multi_perform curl_multi_poll \
  curl_multi_info_read RexxVariablePool RexxCallBack RexxAllocateMemory RexxFreeMemory; do
  OWN_TOGGLES+=("--toggle-collect=$f")
done
# instructions NAME COMMAND...: one run of COMMAND under callgrind; keeps the
# instructions it executed as NAME's, lariat's own share of them for a NAME with a
# part "own" (a failed check stops the script)
instructions() {
  local name=$1 n options=()
  shift
  [[ .$name. == *.own.* ]] && options=(--collect-atstart=no "${OWN_TOGGLES[@]}")
  if ! valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file="$WORK/callgrind.log" "${options[@]}" "$@" \
    > "$WORK/out" 2> "$WORK/err"; then
    cat "$WORK/out" "$WORK/err" "$WORK/callgrind.log" >&2
    die "$name failed under callgrind: $*"
  fi
  n=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$WORK/callgrind.log")
  [ -n "$n" ] || die "no instruction count from callgrind for $name"
  echo "$n" > "$RES/$name.ir"
}
# more NAME: the instructions of NAME's second run beyond its first
more() { echo $(($(cat "$RES/$1.2.ir") - $(cat "$RES/$1.1.ir"))); }
# count_row LABEL UNITS LARIAT FLOOR OWN TARGET [C]: one line of the count table, from
# the instructions of lariat's side, of the floor and of lariat's own share for UNITS
# units; C marks a floor without the interpreter, for which own+floor is shown
count_row() {
  local ratio
  ratio=$(awk -v a="$3" -v b="$4" 'BEGIN { printf "%.2f", a / b }')
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" "$5" "$ratio" "${7:-}" >> "$COUNTS"
  verdict "${1%%)*}) instructions vs floor" "$ratio" "<=" "$6"
}
# lariat_side NAME COMMAND...: the instructions of lariat's side, and its own share
lariat_side() {
  instructions "$@"
  instructions "$1.own" "${@:2}"
}
ir() { cat "$RES/$1.ir"; }
if wants l; then
  say "(l) instruction counts under callgrind"
  lariat_side l1.lariat "$LARIAT" "$BENCH/outstem.rexx" lariat "$URL/count.txt" $COUNT_LINES
  instructions l1.c "$REXXHOST" "$BENCH/outstem.rexx" pool "$URL/count.txt" $COUNT_LINES
  count_row "(l1) $COUNT_LINES lines into a stem, per line" $COUNT_LINES "$(ir l1.lariat)" "$(ir l1.c)" \
    "$(ir l1.lariat.own)" 1.05
  lariat_side l2.lariat "$LARIAT" "$BENCH/stream.rexx" lines "$URL/count.txt" $COUNT_LINES
  instructions l2.c "$REXXHOST" "$BENCH/stream.rexx" callback "$URL/count.txt" $COUNT_LINES
  count_row "(l2) $COUNT_LINES lines to a routine, per line" $COUNT_LINES "$(ir l2.lariat)" "$(ir l2.c)" \
    "$(ir l2.lariat.own)" 1.05
  lariat_side l3.lariat "$LARIAT" "$BENCH/gets.rexx" "$URL/small.txt" $COUNT_GETS $SMALL_LINES
  instructions l3.c "$CURLFLOOR" gets "$URL/small.txt" $COUNT_GETS $SMALL_SIZE
  count_row "(l3) $COUNT_GETS GETs, OUTSTEM, per GET" $COUNT_GETS "$(ir l3.lariat)" "$(ir l3.c)" \
    "$(ir l3.lariat.own)" 1.2 C
  # A call's count: COUNT_CALLS more turns of both loops of escape.rexx, less as many
  # more turns of the loop without the call.
  for run in 1 2; do
    instructions l4.lariat.$run "$LARIAT" "$BENCH/escape.rexx" lariat $((run * COUNT_CALLS)) "$ESC_EXPECT" "$ESC_TEXT"
    instructions l4.lariat.own.$run "$LARIAT" "$BENCH/escape.rexx" lariat $((run * COUNT_CALLS)) "$ESC_EXPECT" \
      "$ESC_TEXT"
    instructions l4.echo.$run "$REXXHOST" "$BENCH/escape.rexx" echo $((run * COUNT_CALLS)) "$ESC_TEXT" "$ESC_TEXT"
    instructions l4.empty.$run "$REXXHOST" "$BENCH/escape.rexx" empty $((run * COUNT_CALLS)) "$ESC_TEXT" "$ESC_TEXT"
  done
  count_row "(l4) CurlEscape, net of the loop, per call" $COUNT_CALLS $(($(more l4.lariat) - $(more l4.empty))) \
    $(($(more l4.echo) - $(more l4.empty))) "$(more l4.lariat.own)" 1.3
  # The parallel rows: the count of COUNT more transfers than one, so that start-up,
  # libcurl's global initialisation (which lariat does at its first handle) and the one
  # connection of (l6) are on both sides of the difference.
  for run in 1 2; do
    n=$((1 + (run - 1) * COUNT_PARALLEL))
    for side in lariat lariat.own; do
      instructions l5.$side.$run "$LARIAT" "$BENCH/multi.rexx" multi "$URL/small.txt" $n $SMALL_SIZE
    done
    instructions l5.c.$run "$CURLFLOOR" multi "$URL/small.txt" $n $SMALL_SIZE
    n=$((1 + (run - 1) * COUNT_H2))
    for side in lariat lariat.own; do
      instructions l6.$side.$run "$LARIAT" "$BENCH/multi.rexx" routine "$H2URL/small.txt" $n $SMALL_SIZE "$NG/cert.pem"
    done
    instructions l6.c.$run "$CURLFLOOR" multi "$H2URL/small.txt" $n $SMALL_SIZE "$NG/cert.pem"
  done
  count_row "(l5) $COUNT_PARALLEL GETs at once, net, per GET" $COUNT_PARALLEL "$(more l5.lariat)" "$(more l5.c)" \
    "$(more l5.lariat.own)" 1.3 C
  count_row "(l6) $COUNT_H2 GETs, HTTP/2, net, per GET" $COUNT_H2 "$(more l6.lariat)" "$(more l6.c)" \
    "$(more l6.lariat.own)" 1.3 C
fi

PIPE_TEXT=
if wants p; then
  say "(p) $PIPE_GETS GETs delayed 10 to 190 ms, at most $PIPE_PARALLEL at once, handles reused"
  for ((r = 0; r < REPS; r++)); do
    measure p.wait "$LARIAT" "$BENCH/pipeline.rexx" wait "$DELAY_URL" $PIPE_GETS $PIPE_PARALLEL $SMALL_LINES
    measure p.c "$CURLFLOOR" pipeline "$DELAY_URL" $PIPE_GETS $PIPE_PARALLEL $SMALL_SIZE
    [ $HAVE_PYCURL = 0 ] ||
      measure p.pycurl $PYTHON "$BENCH/pycurl_bench.py" pipeline "$DELAY_URL" $PIPE_GETS $PIPE_PARALLEL $SMALL_SIZE
    measure p.batches "$LARIAT" "$BENCH/pipeline.rexx" batches "$DELAY_URL" $PIPE_GETS $PIPE_PARALLEL $SMALL_LINES
  done
  # Ten times the GETs, once: nothing may grow with the number of URLs.
  measure p.long "$LARIAT" "$BENCH/pipeline.rexx" wait "$DELAY_URL" $PIPE_LONG $PIPE_PARALLEL $SMALL_LINES
  row "(p) $PIPE_GETS delayed GETs: CurlMultiWait" p.wait p.c
  row "    C, libcurl multi, refilled (floor)" p.c p.c
  [ $HAVE_PYCURL = 0 ] || row "    pycurl CurlMulti, refilled" p.pycurl p.c
  row "    CurlMultiPerform, batches of $PIPE_PARALLEL" p.batches p.c
  read -r long_us long_peak long_count < "$RES/p.long"
  PIPE_TEXT=$(printf '(p) %d GETs through CurlMultiWait in %.1f s, peak %.1f MiB (%.1f MiB at %d)' "$long_count" \
    "$(awk -v u="$long_us" 'BEGIN { print u / 1e6 }')" "$(awk -v k="$long_peak" 'BEGIN { print k / 1024 }')" \
    "$(awk -v k="$(peak p.wait)" 'BEGIN { print k / 1024 }')" $PIPE_GETS)
  verdict "(p) CurlMultiWait time vs floor" "$(ratio p.wait p.c)" "<=" 1.2
  verdict "(p) batches time vs CurlMultiWait" "$(ratio p.batches p.wait)" ">=" 1
  verdict "(p) peak memory, $PIPE_LONG vs $PIPE_GETS GETs, +MiB" \
    "$(awk -v a="$long_peak" -v b="$(peak p.wait)" 'BEGIN { printf "%.2f", (a - b) / 1024 }')" "<=" 2
fi

# --- the table -------------------------------------------------------------------------
printf '\n%-38s %9s %9s %9s %9s %9s\n' "benchmark ($REPS runs, $(nproc) cores)" "median s" "figure" \
  "vs floor" "peak MiB" "vs floor"
awk -F '\t' '{ printf "%-38s %9.3f %9s %8.2fx %9.1f %8.2fx\n", $1, $2 / 1e6, $3, $4, $5 / 1024, $6 }' "$ROWS"
echo
echo "figure (d): ns per call; for the REXX rows net of the same loop without the call."
echo "figure (g): connections made for all the GETs."
[ -z "$LONGRUN_TEXT" ] || echo "$LONGRUN_TEXT"
[ -z "$BIG_LINES_TEXT" ] || echo "$BIG_LINES_TEXT"
[ -z "$SCALE_TEXT" ] || echo "${SCALE_TEXT#?}"
if [ -s "$COUNTS" ]; then
  printf '\n%-46s %12s %12s %9s %9s %9s %9s %9s\n' "instructions (callgrind, 1 run)" "lariat" "floor" "lariat/u" \
    "floor/u" "own/u" "vs floor" "own+floor"
  awk -F '\t' '{ printf "%-46s %12.0f %12.0f %9.0f %9.0f %9.0f %8.2fx %9s\n", $1, $3, $4, $3 / $2, $4 / $2, \
    $5 / $2, $6, $7 == "C" ? sprintf("%.2fx", ($4 + $5) / $4) : "-" }' "$COUNTS"
  echo "lariat, floor: instructions of the whole run, for (l4) to (l6) net as the row says; /u: per unit."
  echo "own: lariat's own share, inside its functions less their calls into libcurl and the interpreter."
  echo "own+floor, for the floors in C alone: (floor + own) / floor; the rest of lariat's count there is"
  echo "the interpreter's (the program's clauses and calls, its variable pool), libcurl's work for lariat's"
  echo "calls, and start-up."
fi
[ -z "$PIPE_TEXT" ] || echo "$PIPE_TEXT"
echo "Targets:"
cat "$VERDICTS"
