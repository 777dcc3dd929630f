/* Handles are checked before libcurl sees them; the error variables follow each call. */
h = CurlInit('ignored', 'arguments', 3)
call check verify(h, '0123456789'), 0
h2 = CurlInit()
call check h2 \== h, 1
call check curlerror.intcode curlerror.curlcode, '0 0'

bad = 'abc 12345 18446744073709551615 123456789012345678901234567890 -1 1.5' h2'0'
do i = 1 to words(bad)
  call check CurlReset(word(bad, i)), ''
  call check curlerror.interrm '/' curlerror.intcode, 'LARIAT-05: Invalid cURL handle / -5'
end
call check CurlReset(h2), ''
call check '['curlerror.interrm']' curlerror.intcode, '[] 0'

call check CurlCleanup('x1'), 5
call check curlerror.intcode, -5
call check CurlCleanup(h2), ''
call check curlerror.intcode, 0
call check CurlCleanup(h2), 5
call check CurlReset(h2)'/'curlerror.intcode, '/-5'
call check CurlCleanup(''), ''
call check CurlCleanup(h), ''
say 'ok'
exit 0
