/* One body of many short lines ("line NNNNNNN") into the stem LINES.; checks the
   count and a few elements.
   Usage: outstem.rexx how url count, where how is one of
     lariat   CurlSetopt OUTSTEM and CurlPerform (run by lariat)
     pool     the C host's FetchStem (run by the benchmark's rexxhost)
     linein   the curl command into a file, then a LINEIN loop (run by regina) */
options NOEXT_COMMANDS_AS_FUNCS
parse arg how url count
select
  when how = 'lariat' then do
    h = CurlInit()
    call CurlSetopt h, 'URL', url
    call CurlSetopt h, 'OUTSTEM', 'lines.'
    call CurlPerform h
    if symbol('CURLERROR.INTCODE') = 'VAR' then if curlerror.intcode \= 0 then
      call fail 'CurlPerform:' curlerror.interrm '/' curlerror.curlerrm
    call CurlCleanup h
  end
  when how = 'pool' then do
    code = FetchStem(url, 'lines.')
    if code \= 200 then call fail 'response code' code
  end
  when how = 'linein' then do
    file = value('BENCH_TMP', , 'ENVIRONMENT')'/outstem.linein'
    address system 'curl -sSf -o' file url
    if rc \= 0 then call fail 'curl ended with' rc
    do n = 1 while lines(file) > 0
      lines.n = linein(file)
    end
    lines.0 = n - 1
    call stream file, 'c', 'close'
    address system 'rm -f' file
  end
  otherwise call fail 'unknown way' how
end
if lines.0 \= count then call fail 'lines.0 is' lines.0', expected' count
probes = 1 2 3 (count % 2) (count - 1) count
do w = 1 to words(probes)
  i = word(probes, w)
  if lines.i \== 'line' right(i, 7, 0) then call fail 'lines.'i 'is "'lines.i'"'
end
exit 0

fail:
  say 'outstem.rexx:' arg(1)
  exit 1
