/* URL encoding and decoding with libcurl's rules. */
h = CurlInit()
call check CurlEscape(h, ' '), '%20'
call check CurlEscape(h, '+'), '%2B'
plain = 'abcXYZ019-._~'
call check CurlEscape(h, plain), plain
call check CurlEscape(h, ''), ''
call check CurlEscape(h, 'a'||'00'x||'b'), 'a%00b'
call check CurlUnescape(h, '%41%42C'), 'ABC'
call check CurlUnescape(h, '100%'), '100%'
call check CurlUnescape(h, '%zz%4'), '%zz%4'
call check CurlUnescape(h, 'a%00b'), 'a'
all = xrange('01'x, 'ff'x)
call check CurlUnescape(h, CurlEscape(h, all)), all
long = copies('x y', 200)
call check length(CurlEscape(h, long)), 1000
call check CurlEscape('', 'a b'), 'a%20b'
call check CurlEscape('nohandle', 'a'), 5
call check curlerror.intcode, -5
call check CurlUnescape(h, 'x') curlerror.intcode, 'x 0'
call CurlCleanup h
say 'ok'
exit 0
