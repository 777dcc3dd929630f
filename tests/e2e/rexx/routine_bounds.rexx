/* What a body routine receives is bounded whatever the server sends: a line without a
   delimiter comes in pieces of 1 MiB, MAXFILESIZE counts the decoded bytes, and a
   compressed body that decodes to far more than arrived reaches the routine whole and
   in order. */
http = value('LARIAT_HTTP',,'ENVIRONMENT')
u = '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ'
h = CurlInit()
call CurlSetopt h, 'ACCEPTENCODING', ''

/* query, delimiter, MAXFILESIZE, libcurl's code, the pieces' lengths */
call pieces 'n=3000000&line=NONE', '0a'x, '', 0, '1048576 1048576 902848'
call pieces 'n=3000000&line=NONE&gzip=1', '0a'x, '', 0, '1048576 1048576 902848'
call pieces 'n=3000000&line=NONE&gzip=1', '#!', '', 0, '1048576 1048576 902848'
call pieces 'n=2000000&line=NONE&gzip=1', '0a'x, 1500000, 63, '1048576 442368'
call pieces 'n=2000000&gzip=1', '', 1500000, 63, ''

/* Decoded faster than the routine takes it: every byte, in order. */
call CurlSetopt h, 'MAXFILESIZE', 0
call CurlSetopt h, 'URL', http'/bytes?n=30000000&gzip=1'
call CurlSetopt h, 'WRITEFUNCTION', 'sum'
total = 0; wrong = 0
call CurlPerform h
call check curlerror.intcode total wrong, 0 30000000 0
call CurlCleanup h
say 'ok'
exit 0

pieces: procedure expose h http u curlerror. got total
  parse arg query, delimiter, most, code, expected
  call CurlSetopt h, 'MAXFILESIZE', word(most 0, 1)
  call CurlSetopt h, 'URL', http'/bytes?'query
  call CurlSetopt h, 'WRITEFUNCTION', 'piece', delimiter
  got = ''; total = 0
  call CurlPerform h
  call check curlerror.curlcode, code, query
  if code == 63 then do
    call check total <= most, 1, query 'bytes'
    if delimiter == '' then return
  end
  call check strip(got), expected, query
  return

piece:
  got = got length(arg(1))
  total = total + length(arg(1))
  return

/* The body repeats u and a line feed; a chunk that does not go on where the last one
   ended is wrong. */
sum:
  chunk = arg(1)
  n = min(37, length(chunk))
  if left(chunk, n) \== substr(copies(u || '0a'x, 2), total // 37 + 1, n) then wrong = wrong + 1
  total = total + length(chunk)
  return
