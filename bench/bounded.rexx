/* A body whose size the program does not control, into a sink that must stay bounded.
   Usage: lariat bounded.rexx how url maxfilesize expected, where how is
     chunks   WRITEFUNCTION in chunks
     lines    WRITEFUNCTION in line mode (line feed)
     outstem  OUTSTEM
   with libcurl decoding any content encoding, and MAXFILESIZE when it is not 0.
   expected is libcurl's code; prints the bytes the sink received. */
options NOEXT_COMMANDS_AS_FUNCS
numeric digits 18
parse arg how url most expected
bytes = 0
h = CurlInit()
call CurlSetopt h, 'URL', url
call CurlSetopt h, 'ACCEPTENCODING', ''
if most \= 0 then call CurlSetopt h, 'MAXFILESIZE', most
select
  when how = 'chunks' then call CurlSetopt h, 'WRITEFUNCTION', 'take'
  when how = 'lines' then call CurlSetopt h, 'WRITEFUNCTION', 'take', '0a'x
  when how = 'outstem' then call CurlSetopt h, 'OUTSTEM', 'body.'
  otherwise call fail 'unknown way' how
end
call CurlPerform h
if curlerror.curlcode \= expected then call fail 'CurlPerform:' curlerror.curlcode curlerror.curlerrm
if how = 'outstem' then do i = 1 to body.0
  bytes = bytes + length(body.i)
end
call CurlCleanup h
say bytes
exit 0

take:
  bytes = bytes + length(arg(1))
  return

fail:
  say 'bounded.rexx:' arg(1)
  exit 1
