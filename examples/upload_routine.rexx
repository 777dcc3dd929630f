/* Uploads data that a routine of the program produces piece by piece, here a table of
   numbers, so that the whole upload never has to be held in a variable.
   Usage: lariat examples/upload_routine.rexx URL [ROWS] */
parse arg url rows
if url = '' then do
  say 'Usage: lariat upload_routine.rexx URL [ROWS]'
  exit 2
end
if rows = '' then rows = 1000
call CurlLoadFuncs
numeric digits 30   /* whole cubes, never exponents */

row = 0; pending = ''; sent = 0
h = CurlInit()
call CurlSetopt h, 'URL', url
call CurlSetopt h, 'UPLOAD', 1
call CurlSetopt h, 'READFUNCTION', 'produce'
call CurlSetopt h, 'OUTSTEM', 'answer.'
call CurlPerform h
if curlerror.intcode \= 0 then do
  say 'Failed:' curlerror.intcode curlerror.errm
  exit 1
end
say 'Sent' sent 'bytes in' rows 'rows; status' CurlGetinfo(h, 'RESPONSE_CODE')
do i = 1 to answer.0
  say 'The server answered:' answer.i
end
call CurlCleanup h
exit 0

/* libcurl asks for at most arg(1) bytes; the routine answers with the next piece of
   the upload, or with the empty string once everything is sent. */
produce:
  do while length(pending) < arg(1) & row < rows
    row = row + 1
    pending = pending || row',' || row * row',' || row * row * row || '0a'x
  end
  piece = left(pending, min(arg(1), length(pending)))
  pending = substr(pending, length(piece) + 1)
  sent = sent + length(piece)
  return piece
