/* Each handle keeps its own values: stems, lists and input stems set on one handle are
   never seen by another, and another handle's life or failure leaves them alone. */
http = value('LARIAT_HTTP',,'ENVIRONMENT')
crlf = '0d0a'x
u = '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ'

/* Two handles, two output stems and two header stems, set and performed interleaved. */
h1 = CurlInit(); h2 = CurlInit()
call CurlSetopt h1, 'URL', http'/bytes?lines=1'
call CurlSetopt h1, 'OUTSTEM', 'a.'
call CurlSetopt h2, 'URL', http'/cookies/set?c=2'
call CurlSetopt h2, 'OUTSTEM', 'b.'
call CurlSetopt h1, 'HEADERSTEM', 'ha.'
call CurlSetopt h2, 'HEADERSTEM', 'hb.'
call CurlPerform h1
call check curlerror.intcode a.0 a.1 symbol('B.0') symbol('HB.0'), 0 1 u 'LIT LIT'
call check ha.1, 'HTTP/1.1 200 OK'
call CurlPerform h2
call check curlerror.intcode b.0 a.0, '0 1 1'
call check seen('hb.', 'Set-Cookie: c=2'), 1
call check seen('ha.', 'Set-Cookie'), 0

/* One transfer fails while the other succeeds: each stem gets what its own brought. */
call CurlSetopt h1, 'URL', value('LARIAT_RAW_BACKLOG',,'ENVIRONMENT')
call CurlSetopt h1, 'CONNECTTIMEOUTMS', 200
call CurlSetopt h1, 'OUTSTEM', 'f.'
call CurlSetopt h2, 'URL', http'/bytes?lines=2'
call CurlSetopt h2, 'OUTSTEM', 'g.'
call CurlPerform h1
call check curlerror.intcode curlerror.curlcode f.0, '-1 28 0'
call CurlPerform h2
call check curlerror.intcode g.0 g.2, 0 2 u

/* A handle cleaned up while another keeps its header list and its input stem. */
hd.0 = 1; hd.1 = 'X-Kept: yes'
in.0 = 2; in.1 = 'first'; in.2 = 'second'
do i = 1 to 2
  k.i = CurlInit()
  call CurlSetopt k.i, 'URL', http'/echo'
  call CurlSetopt k.i, 'HTTPHEADER', 'hd.'
  call CurlSetopt k.i, 'HTTPPOST', 1
  call CurlSetopt k.i, 'INSTEM', 'in.', crlf
end
call CurlCleanup k.1
hd.1 = 'X-Changed: later'
call CurlSetopt k.2, 'OUTSTEM', 'e.', crlf
call CurlPerform k.2
call check curlerror.intcode seen('e.', 'X-Kept: yes') e.0, 0 1 e.0
n = e.0
call check e.n, 'second'

/* The input stem is read from its start by every transfer, and resent by a redirect. */
call CurlSetopt k.2, 'OUTSTEM', 'e.', crlf
call CurlSetopt k.2, 'TIMEOUT', 10
call CurlPerform k.2
n = e.0
call check curlerror.intcode e.n, '0 second'
call CurlSetopt k.2, 'URL', http'/redirect/1?code=307'
call CurlSetopt k.2, 'FOLLOWLOCATION', 1
call CurlSetopt k.2, 'OUTSTEM', 'e.', crlf
call CurlPerform k.2
n = e.0
call check curlerror.intcode e.1 e.n, '0 POST /redirect/0?code=307 HTTP/1.1 second'
call CurlCleanup k.2

/* A form being built survives other handles' lives; no form is an error, not an empty POST. */
call CurlFormAdd h1, 'COPYCONTENTS', 'kept', 'text/plain', 'form value'
other = CurlInit(); call CurlCleanup other
call CurlSetopt h1, 'HTTPPOSTFORM', ''
call CurlSetopt h1, 'URL', http'/echo'
call CurlSetopt h1, 'OUTSTEM', 'e.', crlf
call CurlPerform h1
call check curlerror.intcode seen('e.', 'form value'), '0 1'
call CurlFormFree h1
call CurlSetopt h2, 'HTTPPOSTFORM', ''
call check curlerror.intcode curlerror.interrm, '-15 LARIAT-15: No form to post: build one with CurlFormAdd'

/* MAXFILESIZE holds for the bytes a stem receives: a size not announced, a decoded body. */
call CurlSetopt h2, 'MAXFILESIZE', 1000
call CurlSetopt h2, 'URL', http'/bytes?lines=100&chunked=1'
call CurlSetopt h2, 'OUTSTEM', 'm.'
call CurlPerform h2
call check curlerror.curlcode curlerror.curlerrm, '63 Maximum file size exceeded'
call CurlSetopt h2, 'ACCEPTENCODING', ''
call CurlSetopt h2, 'URL', http'/bytes?lines=1000&gzip=1'
call CurlSetopt h2, 'OUTSTEM', 'm.'
call CurlPerform h2
call check curlerror.curlcode, 63
call CurlSetopt h2, 'MAXFILESIZE', 0
call CurlSetopt h2, 'OUTSTEM', 'm.'
call CurlPerform h2
call check curlerror.curlcode m.0 m.1000, 0 1000 u

/* Handle numbers are small and never given twice. */
old = CurlInit()
call CurlCleanup old
new = CurlInit()
call check datatype(new, 'W') (new \= old) (old < 999999999), '1 1 1'
call CurlSetopt old, 'URL', http
call check curlerror.intcode, -5
call check CurlMimeAddpart('') curlerror.intcode, ' 0'
call CurlCleanup new
call CurlCleanup h1
call CurlCleanup h2
say 'ok'
exit 0

/* Whether an element of the stem holds the text. */
seen: procedure expose a. b. e. f. g. ha. hb.
  parse arg stem, text
  do i = 1 to value(stem'0')
    if pos(text, value(stem || i)) > 0 then return 1
  end
  return 0
