/* CurlUnsetopt takes one option back to libcurl's default, where the empty value of
   CurlSetopt would pass an empty text; by the table's names and libcurl's. */
http = value('LARIAT_HTTP',,'ENVIRONMENT')
crlf = '0d0a'x
h = CurlInit()
call CurlSetopt h, 'URL', http'/echo'
hd.0 = 1; hd.1 = 'X-Mine: 1'
f.0 = 1; f.1 = 'a=1'
/* option, value, what the request shows while it is set */
call unset 'RANGE', '0-3', 'Range: bytes=0-3'
call unset 'CUSTOMREQUEST', 'PATCH', 'PATCH /echo'
call unset 'COOKIE', 'a=1', 'Cookie: a=1'
call unset 'ACCEPTENCODING', 'gzip', 'Accept-Encoding: gzip'
call unset 'CURLOPT_USERAGENT', 'agent/1', 'User-Agent: agent/1'
call unset 'HTTPHEADER', 'hd.', 'X-Mine: 1'
call unset 'HTTPPOSTFIELDS', 'f.', 'POST /echo'
call unset 'COPYPOSTFIELDS', 'b=2', 'POST /echo'
/* The empty value stays an empty text. */
call CurlSetopt h, 'RANGE', ''
call check pos(crlf'Range:', exchange(h)) > 0, 1, 'the empty range'
call CurlUnsetopt h, 'RANGE'

/* Numbers go back to their documented defaults; routines are removed. */
call CurlSetopt h, 'MAXFILESIZE', 10
call CurlUnsetopt h, 'MAXFILESIZE'
call CurlSetopt h, 'WRITEFUNCTION', 'nothing'
call CurlUnsetopt h, 'WRITEFUNCTION'
call check curlerror.intcode left(exchange(h), 8), '0 GET /ech'
call CurlUnsetopt h, 'CURLOPT_SSL_VERIFYPEER'
call check curlerror.intcode, 0

/* Names that are no option, and options no REXX value sets. */
call CurlUnsetopt h, 'NOSUCHOPTION'
call check curlerror.intcode curlerror.interrm, '-3 LARIAT-03: Invalid Option: NOSUCHOPTION'
call CurlUnsetopt h, 'ERRORBUFFER'
call check curlerror.intcode curlerror.interrm, '-18 LARIAT-18: Option cannot be set from REXX: ERRORBUFFER'
call CurlUnsetopt 0, 'URL'
call check curlerror.intcode, -5
call CurlCleanup h
say 'ok'
exit 0

unset: procedure expose h curlerror. crlf hd. f.
  parse arg option, value, shown
  call CurlSetopt h, option, value
  call check pos(shown, exchange(h)) > 0, 1, option 'set'
  call CurlUnsetopt h, option
  call check curlerror.intcode, 0, option 'unset'
  got = exchange(h)
  call check pos(shown, got), 0, option 'unset'
  call check left(got, 9), 'GET /echo', option 'unset'
  return


nothing: return
