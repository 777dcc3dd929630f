/* CurlGetinfo: each kind of information, names and abbreviations, and its errors. */
http = value('LARIAT_HTTP',,'ENVIRONMENT')
https = value('LARIAT_HTTPS',,'ENVIRONMENT')
none = '/  / 0 / 0'
h = CurlInit()
call check CurlGetinfo(h, 'CONTENT_TYPE') || state(), none

call CurlSetopt h, 'URL', http'/redirect/2'
call CurlSetopt h, 'FOLLOWLOCATION', 1
call CurlSetopt h, 'PRIVATE', 'kept text'
call CurlSetopt h, 'OUTSTEM', 'body.'
call CurlPerform h
/* name, what CurlGetinfo returns */
call info 'response_code', 200
call info 'Response_Code', 200
call info 'RESP', 200
call info 'REDIRECT_COUNT', 2
call info 'EFFECTIVE_URL', http'/redirect/0'
call info 'CONTENT_TYPE', 'text/plain'
call info 'PRIMARY_IP', '127.0.0.1'
call info 'PRIMARY_PORT', substr(http, lastpos(':', http) + 1)
call info 'PRIVATE', 'kept text'
call info 'CON', 0
call info 'HTTP', ''
call info 'NUM_CONNECTS', 1
/* Doubles have six decimals. */
call CurlSetopt h, 'URL', http'/bytes?lines=2'
call CurlSetopt h, 'OUTSTEM', 'body.'
call CurlPerform h
call info 'SIZE_DOWNLOAD', '74.000000'
call info 'CONTENT_LENGTH_DOWNLOAD', '74.000000'
times = CurlGetinfo(h, 'TOTAL_TIME') CurlGetinfo(h, '')
do i = 1 to 2
  parse value word(times, i) with whole '.' decimals
  call check datatype(whole, 'W') length(decimals) datatype(decimals, 'W'), '1 6 1'
end

/* Lists go to a stem whose count is the result. */
call CurlSetopt h, 'COOKIEFILE', ''
call CurlSetopt h, 'URL', http'/cookies/set?a=1&b=two'
call CurlSetopt h, 'OUTSTEM', 'body.'
call CurlPerform h
call check CurlGetinfo(h, 'COOKIELIST', 'jar.') jar.0, '2 2'
call check translate(jar.1, ' ', '09'x) subword(translate(jar.2, ' ', '09'x), 6), '127.0.0.1 FALSE / FALSE 0 a 1 b two'
call check CurlGetinfo(h, 'SSL_ENGINES', 'engines.') = engines.0, 1
call check CurlGetinfo(h, 'COOKIELIST') || state(), '/ LARIAT-11: Too few arguments supplied / -11 / 0'
call check CurlGetinfo(h, 'COOKIELIST', 'jar') || state(), '/ LARIAT-08: Expecting a stem as parameter / -8 / 0'
call check CurlGetinfo(h, 'COOKIELIST', '') || state(), '/ LARIAT-08: Expecting a stem as parameter / -8 / 0'
h2 = CurlInit()
empty.1 = 'kept'
call check CurlGetinfo(h2, 'COOKIELIST', 'empty.') empty.0 empty.1 state(), '0 0 kept' none
call CurlCleanup h2

/* Authentication methods the server offered, each followed by a blank. */
call CurlSetopt h, 'URL', http'/basic'
call CurlSetopt h, 'OUTSTEM', 'body.'
call CurlPerform h
call info 'HTTPAUTH_AVAIL', 'BASIC '
call CurlSetopt h, 'URL', http'/digest'
call CurlSetopt h, 'OUTSTEM', 'body.'
call CurlPerform h
call info 'HTTPAUTH_AVAIL', 'DIGEST '
call info 'PROXYAUTH_AVAIL', ''
call CurlSetopt h, 'URL', http'/status/200'
call CurlSetopt h, 'OUTSTEM', 'body.'
call CurlPerform h
call info 'HTTPAUTH_AVAIL', ''

/* Certificates of an HTTPS transfer, all fields in one sequence. */
call CurlSetopt h, 'URL', https'/status/200'
call CurlSetopt h, 'OUTSTEM', 'body.'
call CurlSetopt h, 'CAINFO', value('LARIAT_CAFILE',,'ENVIRONMENT')
call CurlSetopt h, 'CERTINFO', 1
call CurlPerform h
n = CurlGetinfo(h, 'CERTINFO', 'cert.')
call check curlerror.curlcode (n = cert.0) (n > 5), '0 1 1'
call check cert.1, 'Subject:CN = 127.0.0.1'
call check left(cert.n, 5), 'Cert:'
call check CurlGetinfo(h, 'CERTINFO') || state(), '/ LARIAT-11: Too few arguments supplied / -11 / 0'

/* Errors. */
call check CurlGetinfo(h, 'TOTAL_TIMES') || state(), '/ LARIAT-03: Invalid Option: TOTAL_TIMES / -3 / 0'
call check CurlGetinfo(h, 'foo') || state(), '/ LARIAT-03: Invalid Option: foo / -3 / 0'
call check CurlGetinfo('12345', 'TOTAL_TIME') || state(), '/ LARIAT-05: Invalid cURL handle / -5 / 0'
call check CurlGetinfo('', 'RESPONSE_CODE') || state() curlerror.curlerrm, '/ LARIAT-01: Error from cURL / -1 / 43 BAD_FUNCTION_ARGUMENT'
call CurlCleanup h
say 'ok'
exit 0

info: procedure expose h curlerror.
  parse arg name, expected
  call check CurlGetinfo(h, name) '/' curlerror.intcode, expected '/ 0', name
  return

state: procedure expose curlerror.
  return '/' curlerror.interrm '/' curlerror.intcode '/' curlerror.curlcode
