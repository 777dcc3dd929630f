/* CurlSetopt: options named in full or abbreviated, each scalar kind's conversion and
   its error, and the error variables cleared by the next call that succeeds. */
h = CurlInit()
clear = ' / 0 /  / 0'

call try clear, 'url', 'http://127.0.0.1/'
call try 'LARIAT-03: Invalid Option: URLX / -3 /  / 0', 'URLX', 'x'
call try clear, '', 'gzip'
call try clear, 'USER', 'agent'
/* The first row that begins with the name: POST301 (named values), TIMECONDITION (named values). */
call try 'LARIAT-03: Invalid Option: x / -3 /  / 0', 'PO', 'x'
call try 'LARIAT-03: Invalid Option: 5 / -3 /  / 0', 'TIME', '5'

call try 'LARIAT-02: Invalid Number / -2 /  / 0', 'TIMEOUT', '12abc'
call try clear, 'timeout', '30'
call try 'LARIAT-01: Error from cURL / -1 / BAD_FUNCTION_ARGUMENT / 43', 'TIMEOUT', '-5'
call try clear, 'TIMEOUT', '5'
call try clear, 'VERBOSE', ''
call try 'LARIAT-07: Invalid boolean / -7 /  / 0', 'VERBOSE', 'maybe'
call try clear, 'VERBOSE', 'off'
call try clear, 'MAXFILESIZE', '5000000000'
call try 'LARIAT-02: Invalid Number / -2 /  / 0', 'MAXFILESIZE', '1.5'
call try clear, 'HTTPAUTH', 'BASIC', 'DIGEST'
call try 'LARIAT-03: Invalid Option: BOGUS / -3 /  / 0', 'HTTPAUTH', 'BASIC', 'BOGUS'
call try clear, 'PROXYTYPE', ''
call try 'LARIAT-03: Invalid Option: SOCKS9 / -3 /  / 0', 'PROXYTYPE', 'SOCKS9'
/* One named value: only the first counts. */
call try clear, 'PROTOCOLS', 'HTTP', 'BOGUS'
call try clear, 'FTPCREATEMISSINGDIRS', 'create_dir'
call try clear, 'RTSPREQUEST', 'OPTIONS'
call try clear, 'USESSL', 'ALL'
call try clear, 'GSSAPIDELEGATION', 'POLICY_FLAG', 'FLAG'
call try clear, 'TLSAUTHTYPE', 'SRP'
call try clear, 'TLSAUTHTYPE', 'NONE'
/* These two accept any value: a value that names none of theirs sets nothing. */
call try clear, 'TLSAUTHTYPE', 'KERBEROS'
call try clear, 'GSSAPIDELEGATION', 'FLAG', 'BOGUS'
call try clear, 'MIMEPOST', ''
call try 'LARIAT-02: Invalid Number / -2 /  / 0', 'MIMEPOST', 'abc'
call try 'LARIAT-05: Invalid cURL handle / -5 /  / 0', 'MIMEPOST', '12345'
m = CurlMimeInit(h)
call try 'LARIAT-05: Invalid cURL handle / -5 /  / 0', 'MIMEPOST', CurlMimeAddpart(m)
call try clear, 'MIMEPOST', m
call CurlMimeFree m
call try clear, 'ENCODING', 'gzip'

/* A pending libcurl error is cleared by the next call even when that one fails otherwise. */
call try 'LARIAT-01: Error from cURL / -1 / BAD_FUNCTION_ARGUMENT / 43', 'TIMEOUT', '-5'
call try 'LARIAT-07: Invalid boolean / -7 /  / 0', 'VERBOSE', 'maybe'

call check CurlSetopt('abc', 'URL', 'x') || state(), 'LARIAT-05: Invalid cURL handle / -5 /  / 0'
call CurlCleanup h
say 'ok'
exit 0

/* Sets the option arg(2) to the values arg(3) ...; the result must be empty and the
   error variables must read arg(1). */
try: procedure expose h curlerror.
  values = ''
  do i = 3 to arg()
    values = values', arg('i')'
  end
  interpret 'r = CurlSetopt(h, arg(2)' values')'
  call check '['r']' state(), '[]' arg(1), arg(2)
  return

state: procedure expose curlerror.
  return curlerror.interrm '/' curlerror.intcode '/' curlerror.curlerrm '/' curlerror.curlcode
