/* Servers that fail a transfer part way: each failure sets libcurl's pair, what arrived
   before it reaches the stems and files, the files are closed and complete, and the same
   handle then makes a normal transfer. */
http = value('LARIAT_HTTP',,'ENVIRONMENT')
https = value('LARIAT_HTTPS',,'ENVIRONMENT')
garbage = value('LARIAT_RAW_GARBAGE',,'ENVIRONMENT')
silent = value('LARIAT_RAW_SILENT',,'ENVIRONMENT')
backlog = value('LARIAT_RAW_BACKLOG',,'ENVIRONMENT')
u = '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ'
lf = '0a'x; crlf = '0d0a'x
h = CurlInit()
files = 0

/* Each row: URL, options ("NAME value;..."), libcurl code, its text (the whole text, or
   its start followed by "..."), body bytes that arrive before the fault (the start of the
   /bytes body), header lines that arrive, response code. */
call fault garbage'/', '', 1, 'Received HTTP/0.9 when not allowed', 0, 0, 0
/* Accepted, never answered; the connect limit is kept and the transfer limit ends it. */
call fault silent'/', 'TIMEOUT 1', 28, 'Operation timed out after ...', 0, 0, 0
call fault silent'/', 'CONNECTTIMEOUT 1;TIMEOUTMS 1500', 28, 'Operation timed out after ...', 0, 0, 0
/* The handshake is never completed (TIMEOUT only bounds the case if it were). */
call fault backlog'/', 'CONNECTTIMEOUT 1;TIMEOUT 5', 28, 'Failed to connect to 127.0.0.1 port ...', 0, 0, 0
/* A header line beyond libcurl's limit: libcurl gives no text of its own for it. */
call fault http'/huge-header', '', 27, '', 0, 3, 200
call fault http'/bad-chunked?after=100000', '', 56,,
  'Illegal or missing hexadecimal sequence in chunked-encoding', 100000, 6, 200
call fault http'/bad-chunked?after=100&how=cut', '', 18,,
  'transfer closed with outstanding read data remaining', 110, 6, 200
call fault http'/drop?after=100', '', 18, 'transfer closed with 1000 bytes remaining to read', 100, 6, 200
call fault http'/drop?after=200000&length=300000', '', 18,,
  'transfer closed with 100000 bytes remaining to read', 200000, 6, 200
/* Four responses of seven header lines each; the bodies of redirects are not delivered. */
call fault http'/redirect-loop', 'FOLLOWLOCATION 1;MAXREDIRS 3', 47, 'Maximum (3) redirects followed', 0, 28, 302
/* The loopback certificate is not among the default certificate authorities. */
call fault https'/bytes', '', 60, 'SSL certificate problem: self-signed certificate', 0, 0, 0

/* An upload that is never answered. */
call charout 'upload.txt', copies(u || lf, 3000)
call stream 'upload.txt', 'c', 'close'
call CurlSetopt h, 'URL', silent'/'
call CurlSetopt h, 'UPLOAD', 1
call CurlSetopt h, 'INFILE', 'upload.txt'
call CurlSetopt h, 'TIMEOUTMS', 500
call CurlPerform h
call pair 28, 'Operation timed out after ...', 'upload'
call CurlSetopt h, 'UPLOAD', 0
call normal 'upload'

/* No file of a failed transfer is left open in this process (the shell's parent). */
'ls -l /proc/$PPID/fd | grep -c "/fault[0-9]*\.body$\|/fault[0-9]*\.head$\|/upload\.txt$" > open.txt'
call check linein('open.txt'), 0, 'files left open'

/* After the refused certificate the same handle verifies it when given its CA file. */
call CurlSetopt h, 'CAINFO', value('LARIAT_CAFILE',,'ENVIRONMENT')
call CurlSetopt h, 'URL', https'/bytes?lines=2'
call CurlSetopt h, 'OUTSTEM', 'r.'
call CurlPerform h
call check curlerror.intcode curlerror.curlcode r.0 r.2, '0 0 2' u, 'https'

/* A long header line within libcurl's limit arrives whole. */
call CurlSetopt h, 'URL', http'/huge-header?size=90000'
call CurlSetopt h, 'HEADERSTEM', 'hd.'
call CurlSetopt h, 'OUTSTEM', 'o.'
call CurlPerform h
call check curlerror.curlcode hd.0 o.0 o.1 length(hd.4) left(hd.4, 16), '0 5 1 ok 90000 X-Lariat-Huge: h'
call CurlCleanup h
say 'ok'
exit 0

/* The transfer of a row twice, into stems and into files, each followed by a normal one. */
fault: procedure expose h http u lf crlf curlerror. files
  parse arg url, options, code, errm, bytes, headers, response
  what = url options
  body = left(copies(u || lf, bytes % 37 + 1), bytes)
  lines = body
  if body \== '' & right(body, 1) \== lf then lines = lines || lf

  drop o. hd.
  call setup url, options
  call CurlSetopt h, 'OUTSTEM', 'o.'
  call CurlSetopt h, 'HEADERSTEM', 'hd.'
  call CurlPerform h
  call pair code, errm, what
  joined = ''
  do i = 1 to o.0
    joined = joined || o.i || lf
  end
  call check o.0 hd.0, countstr(lf, lines) headers, what
  call check joined == lines, 1, what
  if headers > 0 then call check left(hd.1, 9), 'HTTP/1.1 ', what
  call check CurlGetinfo(h, 'RESPONSE_CODE'), response, what
  status = hd.1
  call normal what

  files = files + 1
  out = 'fault'files
  call setup url, options
  call CurlSetopt h, 'OUTFILE', out'.body'
  call CurlSetopt h, 'HEADERFILE', out'.head'
  call CurlPerform h
  call pair code, errm, what 'into files'
  /* Read at once: complete only if the package closed (or flushed) the files. */
  call check charin(out'.body', 1, chars(out'.body')) == body, 1, what 'body file'
  call stream out'.body', 'c', 'close'
  head = charin(out'.head', 1, chars(out'.head'))
  call stream out'.head', 'c', 'close'
  call check countstr(crlf, head), headers, what 'header file'
  if headers > 0 then call check left(head, pos(crlf, head) - 1), status, what 'header file'
  call normal what 'into files'
  /* The next transfer did not write to the closed file. */
  call check chars(out'.body'), bytes, what 'body file after'
  call stream out'.body', 'c', 'close'
  return

setup: procedure expose h
  parse arg url, options
  call CurlSetopt h, 'URL', url
  do while options \= ''
    parse var options name setting ';' options
    call CurlSetopt h, name, setting
  end
  return

pair: procedure expose curlerror. sigl
  parse arg code, errm, what
  call check curlerror.interrm '/' curlerror.intcode '/' curlerror.curlcode,,
    'LARIAT-01: Error from cURL / -1 /' code, what
  if right(errm, 3) == '...' then do
    errm = left(errm, length(errm) - 3)
    call check left(curlerror.curlerrm, length(errm)), errm, what
  end
  else call check curlerror.curlerrm, errm, what
  return

/* A normal GET on the same handle, with the fault's options back at their defaults. */
normal: procedure expose h http u curlerror.
  parse arg what
  call CurlSetopt h, 'TIMEOUT', 0
  call CurlSetopt h, 'TIMEOUTMS', 0
  call CurlSetopt h, 'CONNECTTIMEOUT', 0
  call CurlSetopt h, 'FOLLOWLOCATION', 0
  call CurlSetopt h, 'MAXREDIRS', -1
  call CurlSetopt h, 'URL', http'/bytes?lines=2'
  call CurlSetopt h, 'OUTSTEM', 'r.'
  call CurlPerform h
  call check curlerror.intcode curlerror.curlcode r.0 r.1 r.2, '0 0 2' u u, what 'then a normal GET'
  call check CurlGetinfo(h, 'RESPONSE_CODE'), 200, what 'then a normal GET'
  return
