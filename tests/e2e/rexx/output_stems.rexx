/* OUTSTEM and HEADERSTEM: how a body becomes stem elements, what a failed transfer
   still delivers, and the header lines of every response of a transfer. */
http = value('LARIAT_HTTP',,'ENVIRONMENT')
u = '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ'
cr = '0d'x; lf = '0a'x; crlf = cr || lf
h = CurlInit()

/* query of /bytes, delimiter ('' for none given), count, first element, last element */
call split 'lines=3', '', 3, u, u
call split 'lines=2&line=CRLF', '', 2, u || cr, u || cr
call split 'lines=2&line=CRLF', crlf, 2, u, u
call split 'lines=2&line=NONE', '', 1, u || u, u || u
call split 'lines=2&line=CR', 'Z' || cr, 2, left(u, 35), left(u, 35)
/* The delimiter counts only as a whole. */
call split 'lines=2', lf || lf, 1, u || lf || u || lf, u || lf || u || lf
/* The body ends at its first zero byte. */
call split 'lines=3&nul=1', '', 1, '0123456789', '0123456789'
call split 'n=0', '', 0, 'unset', 'unset'
call split 'n=40', '', 2, u, '012'
/* Many chunks, gathered whole before the split. */
call split 'lines=20000&chunked=1', '', 20000, u, u

/* The request's head ends with an empty line: an empty element, and no element after it. */
call CurlSetopt h, 'URL', http'/echo'
call CurlSetopt h, 'OUTSTEM', 'e.', crlf
call CurlPerform h
call check e.1, 'GET /echo HTTP/1.1'
n = e.0
call check n > 2 & e.n == '', 1

/* Elements past the new count stay as they were. */
do i = 1 to 10
  old.i = 'old' i
end
old.0 = 10
call CurlSetopt h, 'URL', http'/bytes?lines=3'
call CurlSetopt h, 'OUTSTEM', 'old.'
call CurlPerform h
call check old.0 old.3 '/' old.4 '/' old.10, 3 u '/ old 4 / old 10'

/* A dropped connection and a timeout: what arrived is delivered, with libcurl's error pair. */
call CurlSetopt h, 'URL', http'/drop?after=100'
call CurlSetopt h, 'OUTSTEM', 'd.'
call CurlPerform h
call check d.0 d.1 d.3, 3 u left(u, 26)
call check curlerror.interrm '/' curlerror.intcode '/' curlerror.curlcode, 'LARIAT-01: Error from cURL / -1 / 18'
call check left(curlerror.curlerrm, 16), 'transfer closed '
call CurlSetopt h, 'URL', http'/slow?seconds=5'
call CurlSetopt h, 'TIMEOUTMS', 300
call CurlSetopt h, 'OUTSTEM', 'd.'
call CurlPerform h
call check d.0 d.1 curlerror.intcode curlerror.curlcode, 0 u '-1 28'
call check left(curlerror.curlerrm, 19), 'Operation timed out'
call CurlSetopt h, 'TIMEOUTMS', 0

/* One element per header line without its line end; each block ends in an empty line. */
call CurlSetopt h, 'URL', http'/headers'
call CurlSetopt h, 'HEADERSTEM', 'hd.'
call CurlSetopt h, 'OUTSTEM', 'body.'
call CurlPerform h
call check curlerror.curlcode body.0 body.1, '0 1 headers'
call check hd.1, 'HTTP/1.1 200 OK'
n = hd.0
call check hd.n, ''
found = 0
do i = 1 to hd.0
  call check pos(cr, hd.i) + pos(lf, hd.i), 0
  found = found + (hd.i == 'X-Lariat-Two: second value')
end
call check found, 1
call CurlSetopt h, 'URL', http'/redirect/1'
call CurlSetopt h, 'FOLLOWLOCATION', 1
call CurlSetopt h, 'HEADERSTEM', 'r.'
call CurlSetopt h, 'OUTSTEM', 'body.'
call CurlPerform h
empty = 0
do i = 1 to r.0
  empty = empty + (r.i == '')
end
n = r.0
call check r.1 '/' empty '/' r.n, 'HTTP/1.1 302 Found / 2 / '
/* The empty name is no stem: refused, the stem set before stays. */
call CurlSetopt h, 'URL', http'/bytes?lines=2'
call CurlSetopt h, 'OUTSTEM', 'kept.'
call CurlSetopt h, 'OUTSTEM', ''
call check curlerror.intcode, -8
call CurlSetopt h, 'HEADERSTEM', 'heads.'
call CurlSetopt h, 'HEADERSTEM', ''
call check curlerror.intcode, -8
call CurlPerform h
call check curlerror.intcode kept.0 (heads.0 > 0), '0 2 1'
call CurlCleanup h
say 'ok'
exit 0

split: procedure expose h http curlerror.
  parse arg query, delimiter, count, first, last
  drop s.
  s.1 = 'unset'
  call CurlSetopt h, 'URL', http'/bytes?'query
  if delimiter == '' then call CurlSetopt h, 'OUTSTEM', 's.'
  else call CurlSetopt h, 'OUTSTEM', 's.', delimiter
  call CurlPerform h
  call check curlerror.curlcode s.0, 0 count, query
  n = max(s.0, 1)
  call check s.1, first, query
  call check s.n, last, query
  return
