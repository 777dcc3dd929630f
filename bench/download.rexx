/* One download to a file through OUTFILE; checks the file's size.
   Usage: lariat download.rexx url file size */
options NOEXT_COMMANDS_AS_FUNCS
parse arg url file size
h = CurlInit()
if h = '' then call fail 'CurlInit failed'
call CurlSetopt h, 'URL', url
call CurlSetopt h, 'OUTFILE', file
call CurlPerform h
call checkerror 'CurlPerform'
got = stream(file, 'c', 'query size')
if got \= size then call fail file 'has' got 'bytes, expected' size
call CurlCleanup h
exit 0

checkerror:
  if symbol('CURLERROR.INTCODE') = 'VAR' then if curlerror.intcode \= 0 then
    call fail arg(1)':' curlerror.interrm '/' curlerror.curlerrm
  return

fail:
  say 'download.rexx:' arg(1)
  exit 1
