/* Values a live handle uses outlive their slots: another handle's cleanup, CurlFormFree
   and CurlMimeFree leave them alone. Short header lines and very long stem names. */
http = value('LARIAT_HTTP',,'ENVIRONMENT')
crlf = '0d0a'x
u = '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ'

/* Two handles with the same options; the first is cleaned up, the second performed. */
hd.0 = 1; hd.1 = 'X-Shared: yes'
f.0 = 2; f.1 = 'a=1'; f.2 = 'b=2'
do i = 1 to 2
  h.i = CurlInit()
  call CurlSetopt h.i, 'URL', http'/echo'
  call CurlSetopt h.i, 'HTTPHEADER', 'hd.'
  call CurlSetopt h.i, 'HTTPPOSTFIELDS', 'f.', '&'
  call CurlSetopt h.i, 'ERRFILE', 'verbose'i'.txt'
  call CurlSetopt h.i, 'VERBOSE', 1
  call CurlSetopt h.i, 'HEADERSTEM', 'head.'
  call CurlSetopt h.i, 'OUTSTEM', 'echo.', crlf
end
call CurlCleanup h.1
call CurlPerform h.2
call check curlerror.curlcode echo.1 head.1, '0 POST /echo HTTP/1.1 HTTP/1.1 200 OK'
n = echo.0
call check echo.n, 'a=1&b=2'
found = 0
do i = 1 to n
  found = found + (echo.i == 'X-Shared: yes')
end
call check found, 1
call CurlCleanup h.2
call check left(linein('verbose2.txt'), 8), 'text: * '

/* An input file and an output file given to two handles. */
call charout 'in.txt', 'uploaded text'
call stream 'in.txt', 'c', 'close'
do i = 1 to 2
  h.i = CurlInit()
  call CurlSetopt h.i, 'URL', http'/upload/shared'
  call CurlSetopt h.i, 'UPLOAD', 1
  call CurlSetopt h.i, 'INFILE', 'in.txt'
  call CurlSetopt h.i, 'OUTFILE', 'out'i'.txt'
end
call CurlCleanup h.1
call CurlPerform h.2
call check curlerror.curlcode charin('out2.txt', 1, 99), '0 stored 13 bytes' || '0a'x
call CurlCleanup h.2

/* The form and the MIME structure are freed by the program while a handle holds them. */
h = CurlInit()
call CurlFormAdd h, 'COPYCONTENTS', 'field', 'text/plain', 'form value'
call CurlSetopt h, 'HTTPPOSTFORM', ''
call CurlFormFree h
call CurlSetopt h, 'URL', http'/echo'
call CurlSetopt h, 'OUTSTEM', 'echo.'
call CurlPerform h
call check curlerror.curlcode, 0
call check contains('form value'), 1
m = CurlMimeInit(h)
p = CurlMimeAddpart(m)
call CurlMimeName p, 'part'
call CurlMimeData p, 'mime value'
call CurlSetopt h, 'MIMEPOST', m
call CurlMimeFree m
call CurlSetopt h, 'OUTSTEM', 'echo.'
call CurlPerform h
call check curlerror.curlcode contains('mime value'), '0 1'
call CurlCleanup h

/* A file option given the empty name when it holds no file: libcurl's own stream and
   writer again, not the writer of a file that is gone. */
h = CurlInit()
call CurlSetopt h, 'HEADERFILE', 'first.txt'
h2 = CurlInit()
call CurlSetopt h, 'HEADERFILE', ''
call CurlSetopt h, 'URL', http'/headers'
call CurlSetopt h, 'OUTSTEM', 'body.'
call CurlPerform h
call check curlerror.curlcode body.1, '0 headers'
call CurlCleanup h2

/* Header lines ended by a bare LF, the last one a single byte. */
call CurlSetopt h, 'URL', value('LARIAT_RAW_BARE_LF',,'ENVIRONMENT')
call CurlSetopt h, 'HEADERSTEM', 'bare.'
call CurlSetopt h, 'OUTSTEM', 'body.'
call CurlPerform h
call check curlerror.curlcode bare.0 '['bare.1'/'bare.4']' body.1, '0 4 [HTTP/1.1 200 OK/] ok'

/* Stem and element names far longer than any fixed buffer. */
long = copies('S', 10240)'.'
longh = copies('T', 10240)'.'
call CurlSetopt h, 'URL', http'/bytes?lines=2'
call CurlSetopt h, 'OUTSTEM', long
call CurlSetopt h, 'HEADERSTEM', longh
call CurlPerform h
call check curlerror.curlcode value(long'0') value(long'2') value(longh'1'), 0 2 u 'HTTP/1.1 200 OK'
call value long'0', 1
call value long'1', 'X-Long: 1'
call CurlSetopt h, 'HTTPHEADER', long
call CurlSetopt h, 'COOKIEFILE', ''
call CurlSetopt h, 'URL', http'/cookies/set?' || copies('k', 3000) || '=v'
call CurlSetopt h, 'OUTSTEM', 'body.'
call CurlPerform h
call check curlerror.curlcode CurlGetinfo(h, 'COOKIELIST', long) length(value(long'1')), '0 1' 3028
names = copies('N', 10240)'.'
call value names'0', 1
call value names'1', 'URL'
call value long'1', http'/status/404'
call CurlSetopt h, names, long
call CurlSetopt h, 'OUTSTEM', 'body.'
call CurlPerform h
call check curlerror.intcode CurlGetinfo(h, 'RESPONSE_CODE'), '0 404'
call CurlCleanup h
say 'ok'
exit 0

/* Whether the echo. stem holds text. */
contains: procedure expose echo.
  parse arg text
  do i = 1 to echo.0
    if pos(text, echo.i) > 0 then return 1
  end
  return 0
