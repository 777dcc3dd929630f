/* Many transfers in one program, each a form POST with a header list, its body into a
   stem and its header lines into another; a fresh handle every 100 transfers. Reads the
   process's resident memory after the first tenth of the transfers and after all of
   them, and calls it flat when it grew by less than 10% in between.
   Usage: lariat longrun.rexx url count lines
     url    answers a POST with a body of the given number of lines
   Prints the transfers' figures; the last line is "growth-% rss-KiB-early rss-KiB-end". */
options NOEXT_COMMANDS_AS_FUNCS
parse arg url count nlines
if count = '' then count = 10000
early = count % 10
hdr.0 = 3
hdr.1 = 'Accept: text/plain'
hdr.2 = 'X-Longrun: yes'
do i = 1 to count
  if i // 100 = 1 then do
    if i > 1 then call CurlCleanup h
    h = CurlInit()
    if h = '' then call fail 'CurlInit failed'
  end
  hdr.3 = 'X-Transfer:' i
  call CurlSetopt h, 'URL', url
  call CurlSetopt h, 'HTTPHEADER', 'hdr.'
  call CurlFormAdd h, 'COPYCONTENTS', 'name', 'text/plain', 'transfer' i
  call CurlFormAdd h, 'COPYCONTENTS', 'note', 'text/plain', copies('n', 200)
  call CurlSetopt h, 'HTTPPOSTFORM', ''
  call CurlSetopt h, 'OUTSTEM', 'body.'
  call CurlSetopt h, 'HEADERSTEM', 'head.'
  call CurlPerform h
  code = CurlGetinfo(h, 'RESPONSE_CODE')
  if code \= 200 | body.0 \= nlines | head.1 \== 'HTTP/1.1 200 OK' then
    call fail 'transfer' i': code "'code'", body.0 "'body.0'", head.1 "'head.1'" ('curlerror.interrm curlerror.curlerrm')'
  call CurlFormFree h
  if i = early then rss.early = rss()
end
call CurlCleanup h
rss.count = rss()
growth = (rss.count - rss.early) * 100 / rss.early
verdict = 'flat'
if growth >= 10 then verdict = 'GROWING'
say 'resident memory after' early 'transfers:' rss.early 'KiB'
say 'resident memory after' count 'transfers:' rss.count 'KiB'
say 'growth:' format(growth, , 2)'%, memory' verdict '(flat: under 10%)'
say format(growth, , 2) rss.early rss.count
exit 0

/* VmRSS of this process in KiB, from /proc/self/status read by the interpreter itself. */
rss: procedure
  f = '/proc/self/status'
  kb = ''
  do 100 while kb == ''
    line = linein(f)
    if line == '' & lines(f) = 0 then leave
    if word(line, 1) == 'VmRSS:' then kb = word(line, 2)
  end
  call stream f, 'c', 'close'
  if kb == '' then call fail 'no VmRSS in' f
  return kb

fail:
  say 'longrun.rexx:' arg(1)
  exit 1
