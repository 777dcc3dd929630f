/* Legacy multipart forms: the parts as the echo endpoint receives them, the calls that
   are refused (and leave the form alone), and a new form after CurlFormFree. */
url = value('LARIAT_HTTP',,'ENVIRONMENT') || '/echo'
crlf = '0d0a'x
call charout 'a.txt', 'first file'
call charout 'a.txt'
call charout 'b.dat', 'second' || '00'x || 'file'
call charout 'b.dat'
h = CurlInit()

/* Parts that are added: each call's result is empty and no error is left. */
added.1 = "'COPYCONTENTS', 'field', 'text/plain', 'x' || '00'x || 'y'"
added.2 = "'copy', 'short', 'text/x-short', 'abbreviated kind', 'ignored sixth'"
added.3 = "'', 'nokind', 'text/x-nokind', 'empty kind'"
added.4 = "'FILE', 'files', 'text/x-one', 'a.txt', 'application/x-two', 'b.dat'"
added.5 = "'F', 'untyped', '', 'b.dat'"
added.6 = "'file', 'stems', 'types.', 'names.'"
added.7 = "'COPYCONTENTS', 'notype', , 'no type given'"
added.8 = "'COPYCONTENTS', 'emptytype', '', 'empty type'"
added.0 = 8
types.0 = 2; types.1 = 'text/x-three'; types.2 = 'text/x-four'
names.1 = 'b.dat'; names.2 = 'a.txt'
do i = 1 to added.0
  interpret 'r = CurlFormAdd(h,' added.i')'
  call check r state(), ' 0 / 0 ', added.i
end

/* Refused parts: the error variables name the reason; none of them reaches the form. */
refused.1 = "'COPYCONTENTS', 'bad1', 'text/'||'00'x, 'c'";    reason.1 = '-3 / 0 '
refused.2 = "'COPYCONTENTS', 'bad2', 'text/plain', , 'x'";   reason.2 = '-1 / 3 NULL'
refused.3 = "'COPYCONTENTS', '', 'text/plain', 'x'";         reason.3 = '-12 / 0 '
refused.4 = "'FILEX', 'bad4', 'text/plain', 'a.txt'";        reason.4 = '-3 / 0 '
refused.5 = "'FILE', 'bad5', 'nostem.', 'names.'";           reason.5 = '-8 / 0 '
refused.6 = "'FILE', 'bad6', 'short.', 'names.'";            reason.6 = '-8 / 0 '
refused.7 = "'FILE', 'bad7', 'text/plain', , 'text/plain', 'a.txt'"; reason.7 = '-1 / 3 NULL'
refused.8 = "'FILE', 'bad8', 'text/plain', 'a.txt'||'00'x||'.x'"; reason.8 = '-6 / 0 '
refused.0 = 8
short.0 = 2; short.1 = 'text/plain'
do i = 1 to refused.0
  interpret 'r = CurlFormAdd(h,' refused.i')'
  call check r state(), ' 'reason.i, refused.i
end
call check CurlFormAdd(h, 'FILEX', 'bad', 't', 'f') curlerror.interrm, ' LARIAT-03: Invalid Option: FILEX'
call check CurlFormAdd('12345', 'COPY', 'bad', 't', 'v') curlerror.interrm, ' LARIAT-05: Invalid cURL handle'

/* Wrong argument counts are incorrect calls. */
call check incorrect("'FILE', 'bad10', 'text/plain', 'a.txt', 'text/plain'"), 'rc 40'
call check incorrect("'COPYCONTENTS', 'bad8', 'text/plain'"), 'rc 40'
call check incorrect("'FILE', 'bad9', 'types.', 'names.', 'x'"), 'rc 40'

body = post()
call contains body, 'name="field"' || crlf || 'Content-Type: text/plain' || crlf || crlf || 'x' || '00'x || 'y' || crlf
call contains body, 'name="short"' || crlf || 'Content-Type: text/x-short' || crlf || crlf || 'abbreviated kind' || crlf
call contains body, 'name="nokind"' || crlf || 'Content-Type: text/x-nokind' || crlf || crlf || 'empty kind' || crlf
call contains body, 'name="files"' || crlf || 'Content-Type: multipart/mixed; boundary='
call contains body, 'filename="a.txt"' || crlf || 'Content-Type: text/x-one' || crlf || crlf || 'first file' || crlf
call contains body, 'filename="b.dat"' || crlf || 'Content-Type: application/x-two' || crlf || crlf ,
  || 'second' || '00'x || 'file' || crlf
call contains body, 'name="untyped"; filename="b.dat"' || crlf || 'Content-Type: application/octet-stream' || crlf
call contains body, 'filename="b.dat"' || crlf || 'Content-Type: text/x-three' || crlf
call contains body, 'filename="a.txt"' || crlf || 'Content-Type: text/x-four' || crlf
call contains body, 'name="notype"' || crlf || crlf || 'no type given' || crlf
call contains body, 'name="emptytype"' || crlf || crlf || 'empty type' || crlf
call check pos('name="bad', body), 0
call check count(body, 'Content-Disposition: form-data;'), 8

/* After CurlFormFree the next part starts a new form; freeing no form is harmless. */
call check CurlFormFree(h), ''
call check CurlFormFree(h), ''
call check CurlFormAdd(h, 'COPYCONTENTS', 'fresh', 'text/plain', 'new form') state(), ' 0 / 0 '
body = post()
call check count(body, 'Content-Disposition: form-data;'), 1
call contains body, 'name="fresh"' || crlf || 'Content-Type: text/plain' || crlf || crlf || 'new form' || crlf
call CurlFormFree h
call CurlCleanup h
say 'ok'
exit 0

/* Posts the thread's form to the echo endpoint; returns the request as it arrived. */
post: procedure expose h url curlerror.
  call CurlSetopt h, 'URL', url
  call CurlSetopt h, 'HTTPPOSTFORM', ''
  call CurlSetopt h, 'OUTFILE', 'echo.out'
  call CurlPerform h
  call check state(), '0 / 0 '
  body = charin('echo.out', 1, chars('echo.out'))
  call stream 'echo.out', 'C', 'CLOSE'
  return body

incorrect: procedure expose h curlerror.
  signal on syntax name incorrect_call
  interpret 'call CurlFormAdd h,' arg(1)
  return 'accepted'
incorrect_call:
  return 'rc' rc

state: procedure expose curlerror.
  return curlerror.intcode '/' curlerror.curlcode curlerror.curlerrm

count: procedure
  parse arg haystack, needle
  n = 0
  p = pos(needle, haystack)
  do while p > 0
    n = n + 1
    p = pos(needle, haystack, p + 1)
  end
  return n

contains: procedure expose sigl
  parse arg haystack, needle
  if pos(needle, haystack) = 0 then do
    say 'line' sigl': "'needle'" not in "'haystack'"'
    exit 1
  end
  return
