/* Downloads a URL into a file and reports what arrived.
   Usage: lariat get_file.rexx URL FILE */
parse arg url file .
if url = '' | file = '' then do
  say 'Usage: lariat get_file.rexx URL FILE'
  exit 2
end
call CurlLoadFuncs

call download url, file
exit 0

/* A procedure that calls the package exposes CURLERROR.: the package sets the error
   variables of whoever called it, and a call that succeeds after a success leaves
   them as they are. Without the EXPOSE, CURLERROR.INTCODE would be this procedure's
   own unset variable (its value is its name) and every check would see a failure. */
download: procedure expose curlerror.
  parse arg url, file
  h = CurlInit()
  call CurlSetopt h, 'URL', url
  call CurlSetopt h, 'OUTFILE', file        /* created, or truncated if it exists */
  call CurlSetopt h, 'FAILONERROR', 'yes'   /* an HTTP status of 400 or more is an error */
  call CurlPerform h                        /* the file is closed when this returns */
  call check 'The download'
  say 'Saved' format(CurlGetinfo(h, 'SIZE_DOWNLOAD'), , 0) 'bytes of',
      CurlGetinfo(h, 'CONTENT_TYPE') 'to' file
  call CurlCleanup h
  return

check: procedure expose curlerror.
  if curlerror.intcode = 0 then return
  say arg(1) 'failed:' curlerror.interrm '('curlerror.curlcode curlerror.curlerrm')'
  exit 1
