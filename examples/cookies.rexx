/* Keeps cookies across two requests on one handle: the first request receives cookies,
   the second sends them back. Also adds a cookie by hand and lists what libcurl holds.
   Usage: lariat cookies.rexx BASEURL
   The server must answer BASEURL/cookies/set?name=value by setting those cookies and
   BASEURL/cookies with the Cookie header it received. */
parse arg base .
if base = '' then do
  say 'Usage: lariat cookies.rexx BASEURL'
  exit 2
end
call CurlLoadFuncs

h = CurlInit()
call CurlSetopt h, 'COOKIEFILE', ''       /* the empty name: cookies in memory only */

call CurlSetopt h, 'URL', base'/cookies/set?flavour=oatmeal&count=12'
call CurlSetopt h, 'OUTSTEM', 'first.'
call CurlPerform h
call check 'The first request'
say 'First request: status' CurlGetinfo(h, 'RESPONSE_CODE')', set' first.0 'cookies'

/* A cookie of our own, in the form of a Set-Cookie header line. */
host = CurlGetinfo(h, 'PRIMARY_IP')
call CurlSetopt h, 'COOKIELIST', 'Set-Cookie: extra=by-hand; domain='host'; path=/'
call check 'Adding a cookie'

call CurlSetopt h, 'URL', base'/cookies'
call CurlSetopt h, 'OUTSTEM', 'second.'   /* an output stem serves one transfer */
call CurlPerform h
call check 'The second request'
say 'Second request sent: Cookie:' second.1

n = CurlGetinfo(h, 'COOKIELIST', 'jar.')  /* one line per cookie, tab-separated */
say 'libcurl holds' n 'cookies:'
do i = 1 to jar.0
  parse var jar.i domain '09'x . '09'x path '09'x . '09'x . '09'x name '09'x value
  say '  'name'='value 'for' domain || path
end
call CurlCleanup h
exit 0

check: procedure expose curlerror.
  if curlerror.intcode = 0 then return
  say arg(1) 'failed:' curlerror.interrm '('curlerror.curlcode curlerror.curlerrm')'
  exit 1
