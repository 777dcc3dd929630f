/* One of two runs of this program at the same time, each on its own thread of one
   process. Every transfer carries this run's label, so anything that reached the wrong
   run shows. Returns "ok <performs> <conversion errors>" or what went wrong. */
parse arg label peer iterations dir http https cafile role
prefix = label'ERR.'
u = '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ'
performs = 0
conversion_errors = 0

call CurlVariable 'DEBUGFILE', dir'/'label'.trace'
call CurlVariable 'DEBUG', 2
call CurlVariable 'ERROR', prefix
if \ThreadsRendezvous() then return 'serial'
h = CurlInit()
do i = 1 to iterations
  call round i, http
end
if role == 'late' then do
  /* The peer's package is terminated by now; this run's handle and settings still work. */
  if \ThreadsPeerDone() then return 'the peer did not end'
  call CurlSetopt h, 'CAINFO', cafile
  do i = iterations + 1 to iterations + 10
    call round i, http
    call round i, https
  end
end
call CurlCleanup h
call check symbol('CURLERROR.INTCODE') symbol(peer'ERR.INTCODE'), 'LIT LIT'
return 'ok' performs conversion_errors

/* Not procedures: the package sets the error variables where the call is made. */
round:
  parse arg i, base
  marker = label'-'i
  /* A body split into a stem. */
  call CurlSetopt h, 'URL', base'/echo?who='marker
  call CurlSetopt h, 'OUTSTEM', 'echo.'
  call perform 0
  call check echo.1, 'GET /echo?who='marker 'HTTP/1.1' || '0d'x

  /* A body of this run's own length, with its header lines in a second stem. */
  n = length(label) + i // 9
  call CurlSetopt h, 'URL', base'/bytes?lines='n
  call CurlSetopt h, 'OUTSTEM', 'b.'
  call CurlSetopt h, 'HEADERSTEM', 'hd.'
  call perform 0
  call check b.0 b.1 b.n, n u u
  call check hd.1, 'HTTP/1.1 200 OK'
  found = 0
  do k = 2 to hd.0
    if hd.k == 'Content-Length:' n * 37 then found = 1
  end
  call check found, 1

  /* A body into this run's file. */
  file = dir'/'label'.out'
  call CurlSetopt h, 'URL', base'/echo?who='marker'-file'
  call CurlSetopt h, 'OUTFILE', file
  call perform 0
  call check linein(file), 'GET /echo?who='marker'-file HTTP/1.1'
  call stream file, 'c', 'close'

  /* Mistakes: each leaves its own numbers in this run's error variables. */
  call CurlSetopt h, 'TIMEOUT', 'x'marker
  conversion_errors = conversion_errors + 1
  call check value(prefix'INTCODE') value(prefix'INTERRM'), '-2 LARIAT-02: Invalid Number'
  call CurlSetopt h, 'NOSUCH'label, 1
  call check value(prefix'INTERRM'), 'LARIAT-03: Invalid Option: NOSUCH'label
  call CurlSetopt h, 'FAILONERROR', 1
  call CurlSetopt h, 'URL', base'/status/404?who='marker
  call perform 22
  call CurlSetopt h, 'FAILONERROR', 0
  return

perform:
  parse arg expected_code
  performs = performs + 1
  call CurlPerform h
  call check value(prefix'CURLCODE'), expected_code
  return

check: procedure expose sigl
  parse arg got, expected
  if got \== expected then do
    say 'line' sigl': expected "'expected'" but got "'got'"'
    exit 'failed at line' sigl
  end
  return
