/* Routines of the program's as libcurl's callbacks: what each receives and answers,
   line mode, stopping a transfer from each, a missing routine, the calls a routine may
   not make, and routines during CurlMultiPerform. */
http = value('LARIAT_HTTP',,'ENVIRONMENT')
u = '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ'
lf = '0a'x; cr = '0d'x; crlf = cr || lf
h = CurlInit()

/* WRITEFUNCTION in chunks: the body as it arrives, the handle as last argument. */
call CurlSetopt h, 'URL', http'/bytes?lines=3'
call CurlSetopt h, 'WRITEFUNCTION', 'chunk'
got = ''; who = ''
call CurlPerform h
call check curlerror.intcode got who, 0 copies(u || lf, 3) h

/* Line mode: the delimiter of the call, the rest after the last one as a last line. */
/* query, delimiter, lines seen joined by "|" */
call lines 'lines=3', lf, u'|'u'|'u
call lines 'lines=2&line=CRLF', crlf, u'|'u
call lines 'lines=2&line=CR', 'Z' || cr, left(u, 35)'|'left(u, 35)
call lines 'n=40', lf, u'|012'
call lines 'n=0', lf, ''
call lines 'lines=3000&chunked=1', lf, strip(copies(u'|', 3000), 'T', '|')

/* HEADERFUNCTION: one line a call without its line end; the block ends with ''. */
call CurlSetopt h, 'WRITEFUNCTION', ''
call CurlSetopt h, 'HEADERFUNCTION', 'header'
call CurlSetopt h, 'URL', http'/bytes'
call CurlSetopt h, 'OUTSTEM', 'b.'
hd.0 = 0
call CurlPerform h
n = hd.0
call check curlerror.intcode hd.1 '['hd.n']' b.1, 0 'HTTP/1.1 200 OK []' u
call CurlSetopt h, 'HEADERFUNCTION', ''

/* XFERINFOFUNCTION: four numbers that only grow and end at the body's size. */
call CurlSetopt h, 'URL', http'/bytes?n=200000&chunked=1'
call CurlSetopt h, 'XFERINFOFUNCTION', 'progress'
call CurlSetopt h, 'OUTFILE', 'p.bin'
calls = 0; last = 0; shrank = 0
call CurlPerform h
call check curlerror.intcode (calls > 0) shrank last, '0 1 0 200000'
call CurlSetopt h, 'XFERINFOFUNCTION', ''

/* DEBUGFUNCTION: libcurl's verbose records by kind. */
call CurlSetopt h, 'DEBUGFUNCTION', 'verbose'
call CurlSetopt h, 'URL', http'/bytes'
call CurlSetopt h, 'OUTSTEM', 'b.'
kinds = ''
call CurlPerform h
call check curlerror.intcode (wordpos('TEXT', kinds) > 0) (wordpos('HEADER_OUT', kinds) > 0),
  (wordpos('HEADER_IN', kinds) > 0) (wordpos('DATA_IN', kinds) > 0), '0 1 1 1 1'
call CurlSetopt h, 'DEBUGFUNCTION', ''

/* Each routine can stop its transfer; the next transfer on the handle works. */
/* option, routine, libcurl's code */
call stops 'WRITEFUNCTION', 'refuse', 23
call stops 'HEADERFUNCTION', 'refuse', 23
call stops 'XFERINFOFUNCTION', 'refuse', 42
call stops 'READFUNCTION', 'toolong', 42
call CurlSetopt h, 'UPLOAD', 0
call CurlSetopt h, 'HTTPGET', 1
call CurlSetopt h, 'URL', http'/bytes'
call CurlSetopt h, 'HEADERFILE', 'head.txt'
call CurlSetopt h, 'WRITEFUNCTION', 'refuse'
call CurlPerform h
call check curlerror.curlcode linein('head.txt'), '23 HTTP/1.1 200 OK'
call stream 'head.txt', 'C', 'CLOSE'

/* A routine that is not there stops the transfer; the error names it. */
call CurlSetopt h, 'WRITEFUNCTION', 'nosuchroutine'
call CurlPerform h
call check curlerror.intcode curlerror.interrm, '-19 LARIAT-19: Routine not found: nosuchroutine'
call CurlSetopt h, 'WRITEFUNCTION', ''
call CurlSetopt h, 'OUTSTEM', 'b.'
call CurlPerform h
call check curlerror.intcode b.1, 0 u

/* Inside a routine: every change of the running transfer is refused; CurlCleanup ends
   it, and the run ends it by abort. */
other = CurlInit()
call CurlSetopt h, 'WRITEFUNCTION', 'reenter'
refused = ''
call CurlPerform h
call check curlerror.intcode curlerror.curlcode refused, '-1 42 -16 -16 -16 -16 -16 -16 -16 / 0 0 ok 0'
h = CurlInit()

/* Two transfers at once calling one routine, each with its own handle: their pieces
   arrive 50 ms apart, so the calls alternate. */
m.0 = 2; m.1 = h; m.2 = other
do i = 1 to 2
  call CurlSetopt m.i, 'URL', http'/drip?pieces=6&delay=50'
  call CurlSetopt m.i, 'WRITEFUNCTION', 'whose'
end
count. = 0; order = ''
call check CurlMultiPerform('m.'), 0
call check count.h count.other, 6 * 37 6 * 37
call check (pos(h other, order) > 0) (pos(other h, order) > 0), '1 1'
call CurlCleanup other
call CurlCleanup h
say 'ok'
exit 0

chunk: got = got || arg(1); who = arg(2); return
line: seen = seen'|'arg(1); return length(arg(1))
header: n = hd.0 + 1; hd.n = arg(1); hd.0 = n; return
progress:
  calls = calls + 1
  if arg(2) < last then shrank = 1
  last = arg(2)
  return 0
verbose: if wordpos(arg(1), kinds) = 0 then kinds = kinds arg(1); return
refuse: return 'stop'
toolong: return copies('x', arg(1) + 1)
whose:
  k = arg(2)
  count.k = count.k + length(arg(1))
  if subword(order, max(words(order), 1)) \== arg(2) then order = order arg(2)
  return
reenter:
  if refused \== '' then return
  call CurlReset h;                          refused = curlerror.intcode
  call CurlPerform h;                        refused = refused curlerror.intcode
  x.0 = 1; x.1 = h
  call CurlMultiPerform 'x.';                refused = refused curlerror.intcode
  call CurlSetopt h, 'OUTSTEM', 'z.';        refused = refused curlerror.intcode
  call CurlSetopt h, 'HTTPHEADER', 'x.';     refused = refused curlerror.intcode
  call CurlSetopt h, 'WRITEFUNCTION', '';    refused = refused curlerror.intcode
  call CurlSetopt h, 'TIMEOUT', 30;          refused = refused curlerror.intcode
  code = CurlGetinfo(h, 'RESPONSE_CODE');    refused = refused '/' curlerror.intcode
  call CurlSetopt other, 'URL', http'/bytes'
  call CurlSetopt other, 'OUTSTEM', 'o.'
  call CurlPerform other;                    refused = refused curlerror.intcode
  if o.1 == u then refused = refused 'ok'
  refused = refused CurlCleanup(h) || curlerror.intcode
  return

/* Sets line mode with the delimiter, fetches /bytes?query and checks the lines seen. */
lines: procedure expose h http seen curlerror. sigl
  parse arg query, delimiter, expected
  call CurlSetopt h, 'WRITEFUNCTION', 'line', delimiter
  call CurlSetopt h, 'URL', http'/bytes?'query
  seen = ''
  call CurlPerform h
  call check curlerror.intcode substr(seen, 2), 0 expected, query, sigl
  return

/* The routine of option stops its transfer with libcurl's code. */
stops: procedure expose h http curlerror. sigl
  parse arg option, routine, code
  if option == 'READFUNCTION' then do
    call CurlSetopt h, 'URL', http'/upload/stopped'
    call CurlSetopt h, 'UPLOAD', 1
  end
  else call CurlSetopt h, 'URL', http'/bytes?lines=1000&chunked=1'
  call CurlSetopt h, 'OUTSTEM', 'b.'
  call CurlSetopt h, option, routine
  call CurlPerform h
  call check curlerror.intcode curlerror.curlcode, -1 code, option, sigl
  call CurlSetopt h, option, ''
  call CurlSetopt h, 'UPLOAD', 0
  call CurlSetopt h, 'HTTPGET', 1
  call CurlSetopt h, 'URL', http'/bytes'
  call CurlSetopt h, 'OUTSTEM', 'b.'
  call CurlPerform h
  call check curlerror.intcode b.0, '0 1', option 'after', sigl
  return
