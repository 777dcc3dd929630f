/* Fetches a page over HTTPS, verifying the server against a CA file, and shows the
   server's certificate.
   Usage: lariat https_certinfo.rexx URL CAFILE */
parse arg url cafile .
if url = '' | cafile = '' then do
  say 'Usage: lariat https_certinfo.rexx URL CAFILE'
  exit 2
end
call CurlLoadFuncs
if !LARIAT.!SUPPORTS_SSL \= 1 then do
  say 'This libcurl has no TLS support'
  exit 1
end

h = CurlInit()
call CurlSetopt h, 'URL', url
call CurlSetopt h, 'CAINFO', cafile       /* must be a readable file */
call CurlSetopt h, 'SSLVERIFYPEER', 'yes'
call CurlSetopt h, 'SSLVERIFYHOST', 2
call CurlSetopt h, 'CERTINFO', 1          /* keep the certificate chain for CurlGetinfo */
call CurlSetopt h, 'OUTSTEM', 'body.'
call CurlPerform h
call check 'The transfer'

say 'Status' CurlGetinfo(h, 'RESPONSE_CODE') 'from' CurlGetinfo(h, 'PRIMARY_IP'),
    'verify result' CurlGetinfo(h, 'SSL_VERIFYRESULT')
/* All certificates' fields follow one another in one stem, each "Name:value". */
n = CurlGetinfo(h, 'CERTINFO', 'cert.')
call check 'Reading the certificate information'
say n 'certificate fields'
do i = 1 to cert.0
  parse var cert.i field ':' value
  if wordpos(field, 'Subject Issuer Start date Expire date') > 0 then
    say '  'field':' value
end
call CurlCleanup h
exit 0

check: procedure expose curlerror.
  if curlerror.intcode = 0 then return
  say arg(1) 'failed:' curlerror.interrm '('curlerror.curlcode curlerror.curlerrm')'
  exit 1
