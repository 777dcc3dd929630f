/* MIME posts as the echo endpoint receives them, the setters' refusals, and the
   handle checks for structures and parts that have ended. */
url = value('LARIAT_HTTP',,'ENVIRONMENT') || '/echo'
crlf = '0d0a'x
call charout 'a.dat', 'file contents'
call charout 'a.dat'
h = CurlInit()
m = CurlMimeInit(h)

bin = CurlMimeAddpart(m)
call ok CurlMimeName(bin, 'bin')
call ok CurlMimeData(bin, 'a' || '00'x || 'b' || '00'x)
call ok CurlMimeType(bin, 'application/x-nul')
hdrs.0 = 2; hdrs.1 = 'Content-ID: <part1>'; hdrs.2 = 'X-Extra: yes'
call ok CurlMimeHeaders(bin, 'hdrs.')

enc = CurlMimeAddpart(m)
call ok CurlMimeName(enc, 'enc')
call ok CurlMimeData(enc, 'hello')
call ok CurlMimeEncoder(enc, 'base64')

/* A file part whose type and extra headers were set and then removed again. */
file = CurlMimeAddpart(m)
call ok CurlMimeName(file, 'file')
call ok CurlMimeFiledata(file, 'a.dat')
call ok CurlMimeFilename(file, 'remote.bin')
call ok CurlMimeType(file, 'text/x-gone')
call ok CurlMimeType(file, '')
gone.0 = 1; gone.1 = 'X-Gone: yes'
call ok CurlMimeHeaders(file, 'gone.')
gone.0 = 0
call ok CurlMimeHeaders(file, 'gone.')

/* Refused settings, each on a part of its own so that nothing else is disturbed. */
spare = CurlMimeAddpart(m)
call ok CurlMimeName(spare, 'spare')
call ok CurlMimeData(spare, 'spare data')
call refused CurlMimeEncoder(spare, 'rot13'), '-1 / 43 BAD_FUNCTION_ARGUMENT'
call refused CurlMimeEncoder(spare, ''), '-12 / 0 '
call refused CurlMimeHeaders(spare, 'HDRS'), '-8 / 0 '
call refused CurlMimeHeaders(spare, 'unset.'), '-8 / 0 '
call refused CurlMimeName('12345', 'x'), '-5 / 0 '
call refused CurlMimeAddpart(h), '-5 / 0 '
call refused CurlMimeInit(m), '-5 / 0 '
call refused CurlMimeAddpart(bin), '-5 / 0 '

/* Nested parts: the inner structure belongs to its part from now on. */
inner = CurlMimeInit(h)
innerpart = CurlMimeAddpart(inner)
call ok CurlMimeData(innerpart, 'inner data')
call ok CurlMimeType(innerpart, 'text/x-inner')
nested = CurlMimeAddpart(m)
call ok CurlMimeName(nested, 'nested')
call ok CurlMimeSubparts(nested, inner)
call refused CurlMimeFree(inner), '-5 / 0 '
call refused CurlMimeSubparts(spare, inner), '-5 / 0 '
call refused CurlMimeSubparts(spare, innerpart), '-5 / 0 '
call ok CurlMimeType(innerpart, 'text/x-inner2')

call ok CurlSetopt(h, 'URL', url)
call ok CurlSetopt(h, 'MIMEPOST', m)
body = post()
call contains body, 'name="bin"' || crlf || 'Content-Type: application/x-nul' || crlf || 'Content-ID: <part1>' ,
  || crlf || 'X-Extra: yes' || crlf || crlf || 'a' || '00'x || 'b' || '00'x || crlf
call contains body, 'name="enc"' || crlf || 'Content-Transfer-Encoding: base64' || crlf || crlf || 'aGVsbG8=' || crlf
call contains body, 'name="file"; filename="remote.bin"' || crlf || 'Content-Type: application/octet-stream' ,
  || crlf || crlf || 'file contents' || crlf
call contains body, 'name="spare"' || crlf || crlf || 'spare data' || crlf
call contains body, 'name="nested"' || crlf || 'Content-Type: multipart/mixed; boundary='
call contains body, 'Content-Type: text/x-inner2' || crlf || crlf || 'inner data' || crlf
call check pos('X-Gone', body) pos('text/x-gone', body), '0 0'

/* Freed: the structure's handles end at once, its parts and the nested ones with it;
   the transfer handle that was given it keeps it and posts it again. */
call ok CurlMimeFree(m)
call refused CurlMimeName(bin, 'x'), '-5 / 0 '
call refused CurlMimeData(innerpart, 'x'), '-5 / 0 '
call refused CurlMimeAddpart(m), '-5 / 0 '
call refused CurlMimeFree(m), '-5 / 0 '
call refused CurlSetopt(h, 'MIMEPOST', m), '-5 / 0 '
call check post() == body, 1

/* Replacing a part's contents ends the structure nested there, even when libcurl
   refuses the new one (here the part's own structure). */
m2 = CurlMimeInit(h)
outer = CurlMimeAddpart(m2)
do replacement = 1 to 2
  sub = CurlMimeInit(h)
  subpart = CurlMimeAddpart(sub)
  call ok CurlMimeSubparts(outer, sub)
  if replacement = 1 then call ok CurlMimeData(outer, 'plain now')
  else call refused CurlMimeSubparts(outer, m2), '-1 / 43 BAD_FUNCTION_ARGUMENT'
  call refused CurlMimeType(subpart, 'text/plain'), '-5 / 0 '
  call refused CurlMimeAddpart(sub), '-5 / 0 '
end
call ok CurlMimeFree(m2)
call CurlCleanup h
say 'ok'
exit 0

/* Posts with the options set; returns the request as it arrived. */
post: procedure expose h curlerror.
  call CurlSetopt h, 'OUTFILE', 'echo.out'
  call CurlPerform h
  call check state(), '0 / 0 '
  body = charin('echo.out', 1, chars('echo.out'))
  call stream 'echo.out', 'C', 'CLOSE'
  return body

/* A setter's result with the error variables: empty and clear, or refused as given. */
ok: procedure expose curlerror. sigl
  call check arg(1) state(), ' 0 / 0 ', , sigl
  return

refused: procedure expose curlerror. sigl
  call check arg(1) state(), ' 'arg(2), , sigl
  return

state: procedure expose curlerror.
  return curlerror.intcode '/' curlerror.curlcode curlerror.curlerrm

contains: procedure expose sigl
  parse arg haystack, needle
  if pos(needle, haystack) = 0 then do
    say 'line' sigl': "'needle'" not in "'haystack'"'
    exit 1
  end
  return
