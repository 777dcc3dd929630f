/* Options by libcurl's own names and kinds, HTTP/2 by name, the information items
   added since the described ones, and the list of libcurl's options. */
http = value('LARIAT_HTTP',,'ENVIRONMENT')
https = value('LARIAT_HTTPS',,'ENVIRONMENT')
h2 = value('LARIAT_H2',,'ENVIRONMENT')
h2c = value('LARIAT_H2C',,'ENVIRONMENT')
cafile = value('LARIAT_CAFILE',,'ENVIRONMENT')
crlf = '0d0a'x
h = CurlInit()

/* The name rules: libcurl's full names in any case, with or without CURLOPT_; no
   abbreviations of them; a described abbreviation keeps winning. */
rule.1 = "'DOH_URL', 'https://127.0.0.1:9/dns'";   code.1 = 0
rule.2 = "'doh_url', ''";                          code.2 = 0
rule.3 = "'CURLOPT_DOH_URL', ''";                  code.3 = 0
rule.4 = "'DOH_UR', 'x'";                          code.4 = -3
rule.5 = "'CURLOPT_POST', 'maybe'";                code.5 = -7
rule.6 = "'POST', 'POST_301'";                     code.6 = 0
rule.7 = "'maxage_conn', 'abc'";                   code.7 = -2
rule.8 = "'CURLOPT_SOCKOPTFUNCTION', 'x'";         code.8 = -18
rule.9 = "'CURLOPT_NOSUCH', 'x'";                  code.9 = -3
rule.10 = "'PROXY_SSL_OPTIONS', 'NO_REVOKE', 'ALLOW_BEAST'"; code.10 = 0
rule.11 = "'PROXY_SSL_OPTIONS', 'BOGUS'";          code.11 = -3
rule.12 = "'INFILESIZE_LARGE', '5000000000'";      code.12 = 0
rule.0 = 12
do i = 1 to rule.0
  interpret 'call CurlSetopt h,' rule.i
  call check curlerror.intcode, code.i, rule.i
end
call CurlSetopt h, 'PROXY_SSL_OPTIONS', 'BOGUS'
call check curlerror.interrm, 'LARIAT-03: Invalid Option: BOGUS'
call CurlSetopt h, 'CURLOPT_SOCKOPTFUNCTION', 'x'
call check curlerror.interrm, 'LARIAT-18: Option cannot be set from REXX: SOCKOPTFUNCTION'

/* A libcurl name of an option a row handles is that row: a header list from a stem. */
hd.0 = 1; hd.1 = 'X-By-Name: yes'
call CurlSetopt h, 'CURLOPT_HTTPHEADER', 'hd.'
call CurlSetopt h, 'URL', http'/echo'
call CurlSetopt h, 'OUTSTEM', 'e.', crlf
call CurlPerform h
call check curlerror.intcode seen('X-By-Name: yes'), '0 1'
hd.0 = 0
call CurlSetopt h, 'HTTPHEADER', 'hd.'

/* CONNECT_TO sends a made-up host name to the local server. */
port = substr(http, lastpos(':', http) + 1)
ct.0 = 1; ct.1 = 'made.up.example:'port':127.0.0.1:'port
call CurlSetopt h, 'CONNECT_TO', 'ct.'
call CurlSetopt h, 'URL', 'http://made.up.example:'port'/echo'
call CurlSetopt h, 'OUTSTEM', 'e.', crlf
call CurlPerform h
call check curlerror.intcode seen('Host: made.up.example:'port), '0 1'
ct.0 = 0
call CurlSetopt h, 'CONNECT_TO', 'ct.'

/* UNIX_SOCKET_PATH reaches a server listening on a Unix socket. */
call CurlSetopt h, 'UNIX_SOCKET_PATH', value('LARIAT_UNIX_SOCKET',,'ENVIRONMENT')
call CurlSetopt h, 'URL', 'http://localhost/bytes?lines=2'
call CurlSetopt h, 'OUTSTEM', 'u.'
call CurlPerform h
call check curlerror.intcode u.0, '0 2'
call CurlSetopt h, 'UNIX_SOCKET_PATH', ''

/* PROTOCOLS_STR narrows what a transfer may speak. */
call CurlSetopt h, 'PROTOCOLS_STR', 'http,https'
call CurlSetopt h, 'URL', value('LARIAT_FTP',,'ENVIRONMENT')'/hello.txt'
call CurlSetopt h, 'OUTSTEM', 'f.'
call CurlPerform h
call check curlerror.intcode curlerror.curlcode, '-1 1'
call CurlSetopt h, 'PROTOCOLS_STR', 'all'

/* CAINFO_BLOB: the CA's PEM text itself, NUL bytes and all passed as they are. */
pem = charin(cafile, 1, chars(cafile))
call stream cafile, 'C', 'CLOSE'
call CurlSetopt h, 'URL', https'/bytes'
call CurlSetopt h, 'OUTSTEM', 's.'
call CurlPerform h
call check curlerror.curlcode, 60
call CurlSetopt h, 'CAINFO_BLOB', pem
call CurlSetopt h, 'OUTSTEM', 's.'
call CurlPerform h
call check curlerror.intcode s.0, '0 1'

/* The exact sizes and times, and the texts, of the items added since the described ones. */
call CurlSetopt h, 'URL', http'/bytes?n=1234567'
call CurlSetopt h, 'REFERER', 'http://from.example/'
call CurlSetopt h, 'OUTFILE', 'big.bin'
call CurlPerform h
call check CurlGetinfo(h, 'SIZE_DOWNLOAD_T') CurlGetinfo(h, 'CURLINFO_SIZE_DOWNLOAD_T'), '1234567 1234567'
call check CurlGetinfo(h, 'SIZE_DOWNLOAD') CurlGetinfo(h, 'CONTENT_LENGTH_DOWNLOAD_T'), '1234567.000000 1234567'
t = CurlGetinfo(h, 'TOTAL_TIME_T')
call check datatype(t, 'W') (t >= 0) CurlGetinfo(h, 'SIZE_UPLOAD_T'), '1 1 0'
call check CurlGetinfo(h, 'EFFECTIVE_METHOD') CurlGetinfo(h, 'REFERER') CurlGetinfo(h, 'RETRY_AFTER'),,
  'GET http://from.example/ 0'
call check translate(CurlGetinfo(h, 'SCHEME')) CurlGetinfo(h, 'HTTP_VERSION') CurlGetinfo(h, 'PROXY_ERROR'), 'HTTP 2 0'
call check CurlGetinfo(h, 'HTTP') CurlGetinfo(h, 'FILETIME_T'), ' -1'

/* HTTP/2 chosen by name, over TLS and with prior knowledge, through nginx. */
if h2 \== '' then do
  call CurlSetopt h, 'CAINFO', cafile
  call CurlSetopt h, 'HTTPVERSION', 'VERSION_2TLS'
  call CurlSetopt h, 'URL', h2'/bytes?lines=3'
  call CurlSetopt h, 'OUTSTEM', 'two.'
  call CurlPerform h
  call check curlerror.intcode two.0 CurlGetinfo(h, 'HTTP_VERSION'), '0 3 3'
  call CurlSetopt h, 'HTTPVERSION', 'VERSION_2_PRIOR_KNOWLEDGE'
  call CurlSetopt h, 'URL', h2c'/bytes?lines=4'
  call CurlSetopt h, 'OUTSTEM', 'two.'
  call CurlPerform h
  call check curlerror.intcode two.0 CurlGetinfo(h, 'HTTP_VERSION'), '0 4 3'
  /* Several transfers at once share one multiplexed connection. */
  m.0 = 5
  do i = 1 to m.0
    m.i = CurlInit()
    call CurlSetopt m.i, 'URL', h2'/bytes?lines='i
    call CurlSetopt m.i, 'CAINFO', cafile
    call CurlSetopt m.i, 'PIPEWAIT', 1
    call CurlSetopt m.i, 'OUTSTEM', 'mx'i'.'
  end
  call check CurlMultiPerform('m.'), 0
  connects = 0
  do i = 1 to m.0
    connects = connects + CurlGetinfo(m.i, 'NUM_CONNECTS')
    call check CurlGetinfo(m.i, 'HTTP_VERSION') value('mx'i'.0'), 3 i
    call CurlCleanup m.i
  end
  call check connects, 1
end

/* LISTCURLOPT: every option name of libcurl's as NAME:KIND. */
list = CurlVariable('LISTCURLOPT')
call check (wordpos('DOH_URL:STRING', list) > 0) (wordpos('SOCKOPTFUNCTION:UNSETTABLE', list) > 0) (wordpos('WRITEFUNCTION:ROUTINE', list) > 0), '1 1 1'
call check (wordpos('CONNECT_TO:SLIST', list) > 0) (wordpos('CAINFO_BLOB:BLOB', list) > 0), '1 1'
call check CurlVariable('LISTCURLOPT', 'opts.') (!LARIAT.!opts.0 = words(list)), '0 1'
call CurlCleanup h
say 'ok'
exit 0

/* Whether an element of e. holds the text. */
seen: procedure expose e.
  parse arg text
  do i = 1 to e.0
    if pos(text, e.i) > 0 then return 1
  end
  return 0
