/* Request data from stems, as the echo endpoint receives them: INSTEM, HTTPPOSTFIELDS,
   HTTPPOSTDATA and HTTPHEADER lists; and the stem form of CurlSetopt. */
http = value('LARIAT_HTTP',,'ENVIRONMENT')
crlf = '0d0a'x
h = CurlInit()
call CurlSetopt h, 'URL', http'/echo'

/* Every element is followed by the separator; zero bytes travel too. */
s.0 = 3; s.1 = 'x'; s.2 = 'y'; s.3 = 'a' || '00'x || 'b'
call CurlSetopt h, 'HTTPPOST', 1
call CurlSetopt h, 'INSTEM', 's.', crlf
call check body(), 'x' || crlf || 'y' || crlf || 'a' || '00'x || 'b' || crlf
/* More than libcurl reads at once: handed over in several calls. */
big.0 = 3000
do i = 1 to big.0
  big.i = right(i, 100, '.')
end
call CurlSetopt h, 'INSTEM', 'big.'
got = body()
call check length(got) left(got, 100) right(got, 4), 300000 right(1, 100, '.') '3000'

/* HTTPPOSTFIELDS: the separator between elements only. */
f.0 = 3; f.1 = 'a=1'; f.2 = 'b=2'; f.3 = 'c=' || '00'x
call CurlSetopt h, 'HTTPPOSTFIELDS', 'f.', '&&'
call check body(), 'a=1&&b=2&&c=' || '00'x
call CurlSetopt h, 'HTTPPOSTFIELDS', 'f.'
call check body(), 'a=1b=2c=' || '00'x
call CurlSetopt h, 'HTTPPOSTFIELDS', 'f'
call check curlerror.interrm, 'LARIAT-08: Expecting a stem as parameter'

/* HTTPPOSTDATA: one part per name=value element, the value kept whole after the first "=". */
p.0 = 2; p.1 = 'a=1'; p.2 = 'b=x=y'
call CurlSetopt h, 'HTTPPOSTDATA', 'p.'
got = body()
call check pos('name="a"' || crlf || crlf || '1' || crlf, got) > 0, 1
call check pos('name="b"' || crlf || crlf || 'x=y' || crlf, got) > 0, 1
p.0 = 3; p.3 = 'novalue'
call CurlSetopt h, 'HTTPPOSTDATA', 'p.'
call check curlerror.interrm curlerror.intcode, 'LARIAT-14: Stem values must be in form of name=value -14'
call CurlSetopt h, 'HTTPPOSTFORM', ''
call CurlSetopt h, 'HTTPGET', 1
call check left(exchange(h), 9), 'GET /echo'

/* HTTPHEADER: a list of lines, removed by an empty stem. */
hd.0 = 2; hd.1 = 'X-One: 1'; hd.2 = 'X-Two: two'
call CurlSetopt h, 'HTTPHEADER', 'hd.'
got = exchange(h)
call check pos(crlf'X-One: 1'crlf'X-Two: two'crlf, got) > 0, 1
hd.0 = 0
call CurlSetopt h, 'HTTPHEADER', 'hd.'
call check pos('X-One', exchange(h)), 0
call CurlSetopt h, 'HTTPHEADER', 'hd'
call check curlerror.interrm curlerror.intcode, 'LARIAT-08: Expecting a stem as parameter -8'

/* The stem form sets row after row. */
n.0 = 3; n.1 = 'URL'; n.2 = 'HTTPAUTH'; n.3 = 'USERPWD'
v.0 = 3; v.1 = http'/basic'; v.2 = 'BASIC'; v.3 = value('LARIAT_USER',,'ENVIRONMENT')':'value('LARIAT_PASSWORD',,'ENVIRONMENT')
call CurlSetopt h, 'n.', 'v.'
call check curlerror.intcode, 0
call check exchange(h) CurlGetinfo(h, 'RESPONSE_CODE'), 'authenticated lariat' || '0a'x '200'
/* Counts that differ set nothing. */
v.0 = 4; v.1 = http'/status/404'
call CurlSetopt h, 'n.', 'v.'
call check curlerror.interrm, 'LARIAT-10: key/value options must be same number'
x.0 = 2
v.0 = 3
call CurlSetopt h, 'n.', 'v.', 'x.'
call check curlerror.interrm, 'LARIAT-10: key/value/extras options must be same number'
call exchange h
call check CurlGetinfo(h, 'RESPONSE_CODE'), 200
drop v.3
call CurlSetopt h, 'n.', 'v.'
call check curlerror.interrm, 'LARIAT-10: rexx variable not found'
/* An invalid value in one row does not stop the rows after it. */
n.0 = 2; n.1 = 'TIMEOUT'; n.2 = 'URL'
v.0 = 2; v.1 = '12abc'; v.2 = http'/status/404'
call CurlSetopt h, 'n.', 'v.'
call check curlerror.interrm, 'LARIAT-02: Invalid Number'
call exchange h
call check CurlGetinfo(h, 'RESPONSE_CODE'), 404
/* An unknown name stops the stem form. */
n.1 = 'NOSUCHOPTION'; v.2 = http'/status/410'
call CurlSetopt h, 'n.', 'v.'
call check curlerror.interrm, 'LARIAT-03: Invalid Option: NOSUCHOPTION'
call exchange h
call check CurlGetinfo(h, 'RESPONSE_CODE'), 404
/* Extras are each row's fourth argument. */
n.0 = 2; n.1 = 'URL'; n.2 = 'OUTSTEM'
v.0 = 2; v.1 = http'/bytes?lines=2&line=CRLF'; v.2 = 'lines.'
x.0 = 2; x.1 = ''; x.2 = crlf
call CurlSetopt h, 'n.', 'v.', 'x.'
call CurlPerform h
call check lines.0 lines.2, 2 '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ'
call CurlCleanup h
say 'ok'
exit 0


/* The body of the request, as the echo endpoint returns it after the request's head. */
body: procedure expose h curlerror. crlf
  blank = crlf || crlf
  parse value exchange(h) with . (blank) got
  return got
