/* Fetches a page over HTTP/2 with TLS, connecting to an address of your choice, and
   shows the exact size and the times libcurl measured in microseconds.
   Usage: lariat examples/http2.rexx URL CAFILE [HOST:PORT:ADDRESS:PORT]
   e.g.   lariat examples/http2.rexx https://localhost:8443/ ca.pem localhost:8443:127.0.0.1:8443 */
parse arg url cafile connect_to .
if url = '' | cafile = '' then do
  say 'Usage: lariat http2.rexx URL CAFILE [HOST:PORT:ADDRESS:PORT]'
  exit 2
end
call CurlLoadFuncs

h = CurlInit()
call CurlSetopt h, 'URL', url
call CurlSetopt h, 'CAINFO', cafile
call CurlSetopt h, 'HTTPVERSION', 'VERSION_2TLS'   /* HTTP/2 when the server offers it */
if connect_to \= '' then do
  /* libcurl's own option: the host and port of the URL are reached at this address. */
  to.0 = 1; to.1 = connect_to
  call CurlSetopt h, 'CONNECT_TO', 'to.'
end
call CurlSetopt h, 'OUTSTEM', 'page.'
call CurlPerform h
if curlerror.intcode \= 0 then do
  say 'The transfer failed:' curlerror.interrm '('curlerror.curlcode curlerror.curlerrm')'
  exit 1
end

version.1 = '1.0'; version.2 = '1.1'; version.3 = '2'; version.30 = '3'
v = CurlGetinfo(h, 'HTTP_VERSION')
say 'HTTP/'version.v 'from' CurlGetinfo(h, 'PRIMARY_IP')':'CurlGetinfo(h, 'PRIMARY_PORT'),
    'status' CurlGetinfo(h, 'RESPONSE_CODE')
say CurlGetinfo(h, 'SIZE_DOWNLOAD_T') 'bytes in' page.0 'lines'
say 'connected after' CurlGetinfo(h, 'CONNECT_TIME_T') 'us, TLS done after',
    CurlGetinfo(h, 'APPCONNECT_TIME_T') 'us, all done after' CurlGetinfo(h, 'TOTAL_TIME_T') 'us'
call CurlCleanup h
exit 0
