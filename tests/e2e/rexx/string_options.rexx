/* What the server receives of string options, seen through the echo endpoint. */
base = value('LARIAT_HTTP',,'ENVIRONMENT')
h = CurlInit()
call CurlSetopt h, 'URL', base'/echo'
call CurlSetopt h, 'USERAGENT', 'lariat-case/1.0'
call CurlSetopt h, 'CUSTOMREQUEST', 'PATCH'
call CurlSetopt h, 'COOKIE', 'a=1; b=2'
call CurlSetopt h, 'REFERER', 'http://127.0.0.1/from'
call CurlSetopt h, 'OUTSTEM', 'seen.', '0d0a'x
call CurlPerform h
call check curlerror.intcode, 0
call check seen.1, 'PATCH /echo HTTP/1.1'
call check header('User-Agent'), 'lariat-case/1.0'
call check header('Cookie'), 'a=1; b=2'
call check header('Referer'), 'http://127.0.0.1/from'

/* A zero byte inside a value would end the text libcurl sees: the value is refused
   and the one set before stays. */
call CurlSetopt h, 'USERAGENT', 'short'||'00'x||'hidden'
call check curlerror.intcode curlerror.interrm, '-3 LARIAT-03: Invalid Option: USERAGENT (a NUL byte in its value)'
call CurlSetopt h, 'CUSTOMREQUEST', 'GET'
call CurlSetopt h, 'OUTSTEM', 'seen.', '0d0a'x
call CurlPerform h
call check seen.1, 'GET /echo HTTP/1.1'
call check header('User-Agent'), 'lariat-case/1.0'
call CurlCleanup h
say 'ok'
exit 0

header: procedure expose seen.
  parse arg name
  do i = 2 to seen.0 while seen.i \== ''
    parse var seen.i key ': ' value
    if translate(key) == translate(name) then return value
  end
  return '<none>'
