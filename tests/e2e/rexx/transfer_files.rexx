/* Files as option values: OUTFILE and HEADERFILE (truncating or appending), INFILE
   uploads, the names of files libcurl reads, and ERRFILE's verbose records. */
http = value('LARIAT_HTTP',,'ENVIRONMENT')
u = '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ' || '0a'x
h = CurlInit()

/* Truncate, then append; each file is complete once the transfer is over. */
call fetch 'lines=2', 'out.txt'
call check contents('out.txt'), u || u
call fetch 'lines=1', 'out.txt', 'Append'
call check contents('out.txt'), u || u || u
call fetch 'lines=1', 'out.txt', 'apple'
call check contents('out.txt'), u
/* No file is held after the transfer: the empty name passes none and nothing breaks. */
call CurlSetopt h, 'OUTFILE', ''
call check curlerror.intcode, 0
call CurlSetopt h, 'URL', http'/status/204'
call CurlPerform h
call check curlerror.curlcode, 0

/* Headers to a file while the body goes to a stem. */
call CurlSetopt h, 'URL', http'/headers'
call CurlSetopt h, 'HEADERFILE', 'headers.txt'
call CurlSetopt h, 'OUTSTEM', 'body.'
call CurlPerform h
call check curlerror.curlcode body.0 body.1, '0 1 headers'
head = contents('headers.txt')
call check left(head, 17), 'HTTP/1.1 200 OK' || '0d0a'x
call check pos('X-Lariat-Two: second value' || '0d0a'x, head) > 0, 1
call check right(head, 4), '0d0a0d0a'x

/* An upload with PUT from a file, read back. */
data = copies(xrange('00'x, 'ff'x), 300)
call stream 'upload.bin', 'c', 'open write replace'
call charout 'upload.bin', data
call stream 'upload.bin', 'c', 'close'
call CurlSetopt h, 'URL', http'/upload/files'
call CurlSetopt h, 'UPLOAD', 1
call CurlSetopt h, 'INFILE', 'upload.bin'
call CurlSetopt h, 'OUTSTEM', 'put.'
call CurlPerform h
call check curlerror.curlcode CurlGetinfo(h, 'RESPONSE_CODE') put.1, '0 201 stored 76800 bytes'
call CurlSetopt h, 'UPLOAD', 0
call CurlSetopt h, 'HTTPGET', 1
call CurlSetopt h, 'URL', http'/uploaded/files'
call CurlSetopt h, 'OUTFILE', 'back.bin'
call CurlPerform h
call check contents('back.bin') == data, 1

/* Names that cannot be used. */
/* The message names the file and the system's reason. */
call CurlSetopt h, 'INFILE', '.'
call check curlerror.interrm, 'LARIAT-06: Invalid filename: .: Is a directory'
call CurlSetopt h, 'INFILE', 'no/such/file'
call check curlerror.interrm, 'LARIAT-06: Invalid filename: no/such/file: No such file or directory'
call CurlSetopt h, 'OUTFILE', 'no/such/dir/out.txt'
call check curlerror.interrm, 'LARIAT-06: Invalid filename: no/such/dir/out.txt: No such file or directory'
call CurlSetopt h, 'HEADERFILE', 'no/such/dir/head.txt'
call check curlerror.interrm, 'LARIAT-06: Invalid filename: no/such/dir/head.txt: No such file or directory'
call CurlSetopt h, 'ERRFILE', '.'
call check curlerror.interrm, 'LARIAT-06: Invalid filename: .: Is a directory'
call CurlSetopt h, 'CAINFO', 'missing.pem'
call check curlerror.interrm curlerror.intcode, 'LARIAT-06: Invalid filename: missing.pem: No such file or directory -6'
call CurlSetopt h, 'CAINFO', '.'
call check curlerror.interrm curlerror.intcode, 'LARIAT-06: Invalid filename: .: Is a directory -6', 'a directory'
/* A FIFO that no one writes to is checked without waiting for a writer. */
'mkfifo ca.fifo'
call CurlSetopt h, 'CAINFO', 'ca.fifo'
call check curlerror.intcode, 0, 'a FIFO'
call CurlSetopt h, 'COOKIEFILE', 'missing-cookies.txt'
call check curlerror.intcode, 0
call CurlSetopt h, 'CAINFO', value('LARIAT_CAFILE',,'ENVIRONMENT')
call check curlerror.intcode, 0
call CurlCleanup h

/* Verbose records: headers received and sent, and TLS records shown printable. */
h = CurlInit()
call CurlSetopt h, 'URL', value('LARIAT_HTTPS',,'ENVIRONMENT')'/headers'
call CurlSetopt h, 'CAINFO', value('LARIAT_CAFILE',,'ENVIRONMENT')
call CurlSetopt h, 'VERBOSE', 1
call CurlSetopt h, 'ERRFILE', 'verbose.txt'
call CurlSetopt h, 'OUTSTEM', 'body.'
call CurlPerform h
call check curlerror.curlcode body.1, '0 headers'
call CurlCleanup h
seen. = 0
do while lines('verbose.txt') > 0
  line = linein('verbose.txt')
  parse var line prefix ' ' rest
  prefix = translate(strip(prefix, 'T', ':'))
  if wordpos(prefix, 'TEXT SSL_DATA_IN SSL_DATA_OUT') > 0 then seen.prefix = 1
  if line = 'header_in: < X-Lariat-One: first' || '0d'x then seen.one = 1
  if left(line, 20) == 'header_out:> GET /he' then seen.get = 1
  if left(prefix, 8) == 'SSL_DATA' then seen.ssl = seen.ssl + (verify(rest, xrange(' ', '7f'x)) = 0)
end
call stream 'verbose.txt', 'c', 'close'
call check seen.one seen.get seen.text seen.ssl_data_in seen.ssl_data_out, '1 1 1 1 1'
call check seen.ssl > 2, 1
say 'ok'
exit 0

/* Fetches /bytes?query into file, truncating it or, with a third argument, as that says. */
fetch: procedure expose h http curlerror.
  parse arg query, file
  call CurlSetopt h, 'URL', http'/bytes?'query
  if arg() = 3 then call CurlSetopt h, 'OUTFILE', file, arg(3)
  else call CurlSetopt h, 'OUTFILE', file
  call CurlPerform h
  call check curlerror.curlcode, 0, query
  return

contents: procedure
  parse arg file
  text = charin(file, 1, chars(file))
  call stream file, 'c', 'close'
  return text
