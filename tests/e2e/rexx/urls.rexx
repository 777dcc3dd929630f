/* URLs taken apart, built back, resolved and encoded by libcurl's URL parser: absent
   parts unset, empty ones empty; refusals set nothing. */
call CurlQueryFunction 'CurlUrlParse'  /* sets the error variables to their cleared values */
idn = 'b' || 'c3bc'x || 'cher.example'

/* URL, flags, the parts set, the URL written back [, built back, with these flags] */
call parsed 'http://[fe80::1%25eth0]:8080/p?q#f', '',,
  'SCHEME=http HOST=[fe80::1] ZONEID=eth0 PORT=8080 PATH=/p QUERY=q FRAGMENT=f', 'http://[fe80::1%25eth0]:8080/p?q#f'
call parsed 'http://us%40er:p%3Ass@h/', '', 'SCHEME=http USER=us%40er PASSWORD=p%3Ass HOST=h PATH=/',,
  'http://us%40er:p%3Ass@h/', 'http://us%40er:p%3ass@h/', ''
call parsed 'http://us%40er:p%3Ass@h/', 'URLDECODE', 'SCHEME=http USER=us@er PASSWORD=p:ss HOST=h PATH=/',,
  'http://us%40er:p%3Ass@h/', 'http://us%40er:p%3ass@h/', 'URLENCODE'
call parsed 'http://'idn'/', '', 'SCHEME=http HOST='idn 'PATH=/', 'http://'idn'/'
call parsed 'http://'idn'/x', 'PUNYCODE', 'SCHEME=http HOST=xn--bcher-kva.example PATH=/x',,
  'http://xn--bcher-kva.example/x'
call parsed 'http://h/s?q=%23tag#frag', '', 'SCHEME=http HOST=h PATH=/s QUERY=q=%23tag FRAGMENT=frag',,
  'http://h/s?q=%23tag#frag'
call parsed 'http://h/p?a#b#c', '', 'SCHEME=http HOST=h PATH=/p QUERY=a FRAGMENT=b#c', 'http://h/p?a#b#c'
call parsed 'http://h', '', 'SCHEME=http HOST=h PATH=/', 'http://h/'
call parsed 'HTTP://H.Example:80/a/./b/../c', '', 'SCHEME=http HOST=H.Example PORT=80 PATH=/a/c',,
  'http://H.Example:80/a/c'
call parsed 'gopherx://h/x', 'NON_SUPPORT_SCHEME', 'SCHEME=gopherx HOST=h PATH=/x', 'gopherx://h/x'
/* absent and empty parts, as libcurl reports them */
call parsed 'http://h/?', '', 'SCHEME=http HOST=h PATH=/ QUERY=', 'http://h/'
call parsed 'http://h/#', '', 'SCHEME=http HOST=h PATH=/', 'http://h/'
call parsed 'http://@h/', '', 'SCHEME=http USER= HOST=h PATH=/', 'http://@h/'
call parsed 'http://:p@h/', '', 'SCHEME=http USER= PASSWORD=p HOST=h PATH=/', 'http://:p@h/'
call parsed 'imap://u;o@h/', '', 'SCHEME=imap USER=u OPTIONS=o HOST=h PATH=/', 'imap://u;o@h/'
call parsed 'file:///tmp/x', '', 'SCHEME=file PATH=/tmp/x', 'file:///tmp/x'

/* refused: error 23 (or 3, 8) and the stem as it was */
call refused 'gopherx://h/x', '', 'LARIAT-23: URL refused by libcurl: CURLUE_UNSUPPORTED_SCHEME (Unsupported URL scheme)'
call refused 'http://h:99999/', '', 'LARIAT-23: URL refused by libcurl: CURLUE_BAD_PORT_NUMBER ('
call refused 'http://:80/x', '', 'LARIAT-23: URL refused by libcurl: CURLUE_NO_HOST (No host part in the URL)'
call refused 'http://h/a b', '', 'LARIAT-23: URL refused by libcurl: CURLUE_BAD_PATH ('
call refused 'http://u@h/', 'DISALLOW_USER', 'LARIAT-23: URL refused by libcurl: CURLUE_USER_NOT_ALLOWED ('
call refused 'http://h/a%00', 'URLDECODE', 'LARIAT-23: URL refused by libcurl: CURLUE_URLDECODE ('
call refused 'http://h/'copies('a', 8000000), '', 'LARIAT-23: URL refused by libcurl: CURLUE_MALFORMED_INPUT ('
call refused 'http://h/' || '00'x || 'x', '', 'LARIAT-03: Invalid Option: CurlUrlParse (a NUL byte in its value)'
call refused 'http://h/', 'URLDECODE NO_SUCH', 'LARIAT-03: Invalid Option: NO_SUCH'
call check length(CurlUrlGet('http://h/'copies('a', 7999990), 'URL')), 7999999, 'a long URL whole'
call check CurlUrlParse('http://h/', 'u') curlerror.intcode, ' -8', 'no stem'

/* parse, change, build */
drop u.
call CurlUrlParse 'https://example.org/search?q=old#results', 'u.'
u.QUERY = 'q=new'
drop u.FRAGMENT
call check CurlUrlBuild('u.'), 'https://example.org/search?q=new'
u.PATH = '/a b/' || 'c3bc'x
u.PORT = 8443
call check CurlUrlBuild('u.', 'URLENCODE'), 'https://example.org:8443/a%20b/%c3%bc?q%3dnew', 'encoded, lower case'
call check answer(CurlUrlBuild('u.', 'urlencode nosuch')), 'LARIAT-03: Invalid Option: nosuch'
u.QUERY = 'tag=#1 x'
call check answer(CurlUrlBuild('u.', 'URLENCODE')), 'https://example.org:8443/a%20b/%c3%bc?tag%3d%231+x', 'a "#" in the query'
u.PORT = 'x'
call check answer(CurlUrlBuild('u.')), 'LARIAT-23: URL refused by libcurl: CURLUE_BAD_PORT_NUMBER (Port number was',
  || ' not a decimal number between 0 and 65535)'
u.PORT = ''
call check answer(CurlUrlBuild('u.')), 'LARIAT-23: URL refused by libcurl: CURLUE_BAD_PORT_NUMBER (Port number was',
  || ' not a decimal number between 0 and 65535)', 'an empty part is set'
drop u.PORT
u.HOST = 'a' || '00'x
call check answer(CurlUrlBuild('u.')), 'LARIAT-03: Invalid Option: u.HOST (a NUL byte in its value)'
drop u.
u.HOST = 'h'
call check answer(CurlUrlBuild('u.')), 'LARIAT-23: URL refused by libcurl: CURLUE_NO_SCHEME (No scheme part in the URL)'
u.SCHEME = 'http'; u.USER = ''; u.FRAGMENT = ''
call check answer(CurlUrlBuild('u.', 'URLENCODE')), 'http://@h/#', 'empty parts stay empty when encoded'
call check answer(CurlUrlBuild('u')), 'LARIAT-08: Expecting a stem as parameter'

/* one part; absent and empty alike */
call check CurlUrlGet('http://h:81/p?q', 'port') CurlUrlGet('http://h/p?q', 'Query'), '81 q'
call check '<'CurlUrlGet('http://h/p?', 'QUERY')'><'CurlUrlGet('http://h/p', 'QUERY')'>', '<><>'
call check answer(CurlUrlGet('http://h/', 'HOSTNAME')), 'LARIAT-03: Invalid Option: HOSTNAME'

/* flags: each one's effect, any spelling; they apply to parsing and getting alike */
call check answer(CurlUrlGet('http://h/', 'PORT', 'DEFAULT_PORT')), 80
call check answer(CurlUrlGet('http://h:80/', 'URL', 'NO_DEFAULT_PORT')), 'http://h/'
call check answer(CurlUrlGet('example.org/x', 'URL', 'DEFAULT_SCHEME')), 'https://example.org/x'
call check answer(CurlUrlGet('example.org/x', 'URL')), 'LARIAT-23: URL refused by libcurl: CURLUE_BAD_SCHEME (Bad scheme)'
call check answer(CurlUrlGet('ftp.example.org/x', 'URL', 'GUESS_SCHEME')), 'ftp://ftp.example.org/x'
call check answer(CurlUrlGet('gopherx://h/', 'URL', 'NON_SUPPORT_SCHEME')), 'gopherx://h/'
call check answer(CurlUrlGet('http://h/a/../b', 'PATH', 'PATH_AS_IS')), '/a/../b'
call check answer(CurlUrlGet('http://h/a%20b', 'PATH', 'URLDECODE')), '/a b'
call check answer(CurlUrlGet('http://h/a b', 'PATH', 'ALLOW_SPACE')), '/a b'
call check answer(CurlUrlGet('foo://', 'URL', 'NON_SUPPORT_SCHEME NO_AUTHORITY')), 'foo:///'
call check answer(CurlUrlGet('http://'idn'/', 'HOST', 'PUNYCODE')), 'xn--bcher-kva.example'
call check answer(CurlUrlGet('http://b' || 'fc'x || 'cher/', 'HOST', 'PUNYCODE')),,
  'LARIAT-23: URL refused by libcurl: CURLUE_OUT_OF_MEMORY (A memory function failed)', 'a host not in UTF-8'
call check answer(CurlUrlGet('http://h/a/../b%20c', 'PATH', ' curlu_Path_As_Is' || '09'x || 'UrlDecode ')), '/a/../b c'
call check answer(CurlUrlGet('http://h/', 'PATH', 'CURLU_')), 'LARIAT-03: Invalid Option: CURLU_'
call check answer(CurlUrlGet('http://h/', 'PATH', 'APPENDQUERY')), 'LARIAT-03: Invalid Option: APPENDQUERY'

/* RFC 3986 section 5.4 against its base, as libcurl resolves them; "" and "#s" as the
   RFC resolves them. libcurl writes an empty path as "/" ("//g"). */
base = 'http://a/b/c/d;p?q'
cases = 'g=http://a/b/c/g ./g=http://a/b/c/g g/=http://a/b/c/g/ /g=http://a/g //g=http://g/',
  '?y=http://a/b/c/d;p?y g?y=http://a/b/c/g?y #s=http://a/b/c/d;p?q#s g#s=http://a/b/c/g#s',
  'g?y#s=http://a/b/c/g?y#s ;x=http://a/b/c/;x g;x=http://a/b/c/g;x g;x?y#s=http://a/b/c/g;x?y#s',
  '.=http://a/b/c/ ./=http://a/b/c/ ..=http://a/b/ ../=http://a/b/ ../g=http://a/b/g ../..=http://a/',
  '../../=http://a/ ../../g=http://a/g',
  '../../../g=http://a/g ../../../../g=http://a/g /./g=http://a/g /../g=http://a/g g.=http://a/b/c/g.',
  '.g=http://a/b/c/.g g..=http://a/b/c/g.. ..g=http://a/b/c/..g ./../g=http://a/b/g ./g/.=http://a/b/c/g/',
  'g/./h=http://a/b/c/g/h g/../h=http://a/b/c/h g;x=1/./y=http://a/b/c/g;x=1/y g;x=1/../y=http://a/b/c/y',
  'g?y/./x=http://a/b/c/g?y/./x g?y/../x=http://a/b/c/g?y/../x g#s/./x=http://a/b/c/g#s/./x',
  'g#s/../x=http://a/b/c/g#s/../x'
do i = 1 to words(cases)
  parse value word(cases, i) with reference '=http:' expected
  call check answer(CurlUrlResolve(base, reference)), 'http:'expected, reference
end
call check answer(CurlUrlResolve(base, '')), 'http://a/b/c/d;p?q', 'the empty reference'
call check answer(CurlUrlResolve(base'#f', '')), 'http://a/b/c/d;p?q', 'the empty reference drops the fragment'
call check answer(CurlUrlResolve(base'#f', '#s')), 'http://a/b/c/d;p?q#s'
call check answer(CurlUrlResolve(base'#f', '#')), 'http://a/b/c/d;p?q', 'no empty fragment'
call check answer(CurlUrlResolve(base, '# x')), 'http://a/b/c/d;p?q#%20x', 'the fragment as libcurl reads it'
call check answer(CurlUrlResolve(base'#f', 'g')), 'http://a/b/c/g'
call check answer(CurlUrlResolve(base, 'HTTPS://B:443/x', 'NO_DEFAULT_PORT')), 'https://B/x'
call check answer(CurlUrlResolve(base, 'g:h')),,
  'LARIAT-23: URL refused by libcurl: CURLUE_UNSUPPORTED_SCHEME (Unsupported URL scheme)'
call check answer(CurlUrlResolve(base, 'http:g')), 'LARIAT-23: URL refused by libcurl: CURLUE_BAD_SLASHES (',
  || 'Unsupported number of slashes following scheme)'
call check answer(CurlUrlResolve('nobase', 'g')), 'LARIAT-23: URL refused by libcurl: CURLUE_BAD_SCHEME (Bad scheme)'
call check answer(CurlUrlResolve(base, 'g' || '00'x)), 'LARIAT-03: Invalid Option: CurlUrlResolve (a NUL byte in its value)'

/* queries: name and value encoded apart, split at the first "=" */
q.1 = 'a b=c d'; q.2 = 'x&y=1&2'; q.3 = 'k=v=w'; q.4 = 'p%q=50%'; q.5 = 'bytes=' || 'c3bcff'x
q.6 = 'empty='; q.7 = 'alone'; q.8 = ''; q.9 = '=v'; q.10 = "~-._*!'()"; q.0 = 10
call check answer(CurlUrlQuery('q.')), 'a+b=c+d&x%26y=1%262&k=v%3dw&p%25q=50%25&bytes=%c3%bc%ff&empty=&alone&&=v',
  || '&~-._%2a%21%27%28%29'
q.0 = 0
call check answer(CurlUrlQuery('q.')), ''
q.0 = 11
call check answer(CurlUrlQuery('q.')), 'LARIAT-08: Expecting a stem as parameter', 'an element missing'
q.0 = 2; q.2 = 'n=a' || '00'x
call check answer(CurlUrlQuery('q.')), 'LARIAT-03: Invalid Option: q.2 (a NUL byte in its value)'
q.0 = 'x'
call check answer(CurlUrlQuery('q.')), 'LARIAT-08: Expecting a stem as parameter', 'no count'
say 'ok'
exit 0

/* The result, or the error message when the call set one. */
answer: procedure expose curlerror.
  if curlerror.intcode \= 0 then return curlerror.interrm
  return arg(1)

/* Parses the URL given into u. and checks the parts set (NAME=value, absent ones not at all), the
   URL written back and the URL built from the parts. */
parsed: procedure expose u. curlerror. sigl
  line = sigl
  parse arg given, flags, parts, whole, built, build_flags
  if arg(5, 'O') then do; built = whole; build_flags = flags; end
  drop u.
  call CurlUrlParse given, 'u.', flags
  call check curlerror.interrm, '', given, line
  shown = ''
  names = 'SCHEME USER PASSWORD OPTIONS HOST ZONEID PORT PATH QUERY FRAGMENT'
  do i = 1 to words(names)
    name = word(names, i)
    if symbol('u.'name) == 'VAR' then shown = shown name'='u.name
  end
  call check strip(shown), parts, given, line
  call check u.URL, whole, given, line
  call check answer(CurlUrlBuild('u.', build_flags)), built, 'built from' given, line
  return

/* A URL refused: the message (its start) and the stem untouched. */
refused: procedure expose u. curlerror. sigl
  line = sigl
  parse arg given, flags, message
  drop u.
  u.SCHEME = 'kept'
  call check CurlUrlParse(given, 'u.', flags), '', given, line
  call check left(curlerror.interrm, length(message)), message, given, line
  call check u.SCHEME symbol('u.URL') symbol('u.PATH'), 'kept LIT LIT', given, line
  return
