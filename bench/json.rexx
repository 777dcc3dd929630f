/* Benchmark (n): a JSON document fetched into a stem with OUTSTEM, and parsed from the
   stem with CurlJsonParse; or many CurlJsonGet calls of a shallow pointer.
   Usage: json.rexx how url count, where how is
     fetch    the OUTSTEM fetch alone (its peak memory is the parse's baseline)
     parse    the fetch, then CurlJsonParse: prints the microseconds of the parse alone
   or json.rexx how count, where how is
     get      count calls of CurlJsonGet (run by lariat)
     echo     count calls of the benchmark host's Echo (run by rexxhost)
   each printing the cost of one call in nanoseconds, net of the same loop without it. */
options NOEXT_COMMANDS_AS_FUNCS
parse arg how url count
if how = 'get' | how = 'echo' then signal calls
h = CurlInit()
call CurlSetopt h, 'URL', url
call CurlSetopt h, 'OUTSTEM', 'body.'
call CurlPerform h
if curlerror.intcode \= 0 then call fail 'CurlPerform:' curlerror.interrm '/' curlerror.curlerrm
call CurlCleanup h
if how = 'fetch' then do
  say 0
  exit 0
end
call time 'R'
j = CurlJsonParse('body.', 'STEM')
took = time('E')
if j = '' then call fail 'CurlJsonParse:' curlerror.interrm
if CurlJsonCount(j, '') \= count then call fail 'the array has' CurlJsonCount(j, '') 'elements'
if CurlJsonGet(j, '/1/name') \== 'user 1' then call fail 'the second name is' CurlJsonGet(j, '/1/name')
say format(took * 1e6, , 0)
exit 0

calls:
count = url
expect = 12345
if how = 'get' then j = CurlJsonParse('{"id":12345,"name":"Ada","tags":["a","b"]}')
else j = 1
call time 'R'
do i = 1 to count
  r = expect
  if r \== expect then call fail 'never'
end
empty = time('R')
if how = 'get' then
  do i = 1 to count
    r = CurlJsonGet(j, '/id')
    if r \== expect then call fail 'call' i 'gave "'r'"'
  end
else
  do i = 1 to count
    r = Echo(j, expect)
    if r \== expect then call fail 'call' i 'gave "'r'"'
  end
full = time('E')
say format((full - empty) / count * 1e9, , 0)
exit 0

fail:
  say 'json.rexx:' arg(1)
  exit 1
