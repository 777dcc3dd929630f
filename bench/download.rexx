/* One download to a file through OUTFILE; checks the file's size. With "progress",
   libcurl's progress calls go to a routine that just returns.
   Usage: lariat download.rexx url file size [progress] */
options NOEXT_COMMANDS_AS_FUNCS
parse arg url file size how
h = CurlInit()
if h = '' then call fail 'CurlInit failed'
call CurlSetopt h, 'URL', url
call CurlSetopt h, 'OUTFILE', file
if how = 'progress' then call CurlSetopt h, 'XFERINFOFUNCTION', 'progress'
call CurlPerform h
call checkerror 'CurlPerform'
got = stream(file, 'c', 'query size')
if got \= size then call fail file 'has' got 'bytes, expected' size
call CurlCleanup h
exit 0

progress:
  return

checkerror:
  if symbol('CURLERROR.INTCODE') = 'VAR' then if curlerror.intcode \= 0 then
    call fail arg(1)':' curlerror.interrm '/' curlerror.curlerrm
  return

fail:
  say 'download.rexx:' arg(1)
  exit 1
