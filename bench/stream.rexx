/* A body handed to a routine of the program as it arrives, never kept whole; checks
   what the routine saw. Usage: lariat stream.rexx how url expected, where how is
     lines    WRITEFUNCTION in line mode (line feed); expected is the line count, and
              the first and last lines must read "line 0000001" and "line NNNNNNN"
     chunks   WRITEFUNCTION in chunks; expected is the body's size in bytes
     callback the benchmark host's FetchLines, which calls the same routine as lines
              once per line from C (run by rexxhost); expected as for lines
   Prints the figure the routine counted. */
options NOEXT_COMMANDS_AS_FUNCS
numeric digits 18   /* whole byte counts past a thousand million */
parse arg how url expected
count = 0; first = ''; last = ''
if how = 'callback' then do
  code = FetchLines(url, 'oneline')
  if code \= 200 then call fail 'response code' code
end
else do
  h = CurlInit()
  call CurlSetopt h, 'URL', url
  select
    when how = 'lines' then call CurlSetopt h, 'WRITEFUNCTION', 'oneline', '0a'x
    when how = 'chunks' then call CurlSetopt h, 'WRITEFUNCTION', 'chunk'
    otherwise call fail 'unknown way' how
  end
  call CurlPerform h
  if symbol('CURLERROR.INTCODE') = 'VAR' then if curlerror.intcode \= 0 then
    call fail 'CurlPerform:' curlerror.interrm '/' curlerror.curlerrm
  call CurlCleanup h
end
if count \= expected then call fail 'counted' count', expected' expected
if how \= 'chunks' then do
  /* the body may repeat the numbered lines: the last line's number divides the count */
  if first \== 'line 0000001' then call fail 'first line "'first'"'
  if count // substr(last, 6) \= 0 then call fail 'last line "'last'"'
end
say count
exit 0

oneline:
  count = count + 1
  if count = 1 then first = arg(1)
  last = arg(1)
  return

chunk:
  count = count + length(arg(1))
  return

fail:
  say 'stream.rexx:' arg(1)
  exit 1
