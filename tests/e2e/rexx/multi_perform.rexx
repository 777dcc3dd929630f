/* CurlMultiPerform: many transfers at once, each ending as CurlPerform ends it. */
http = value('LARIAT_HTTP',,'ENVIRONMENT')
u = '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ'

/* Fifty transfers into fifty output stems; each body lands in its own stem. */
h.0 = 50
do i = 1 to h.0
  h.i = CurlInit()
  call CurlSetopt h.i, 'URL', http'/bytes?lines='i
  call CurlSetopt h.i, 'OUTSTEM', 'body'i'.'
end
call check CurlMultiPerform('h.', 'r.') curlerror.intcode r.0, '0 0 50'
wrong = 0
do i = 1 to h.0
  n = value('body'i'.0')
  wrong = wrong + (n \= i | value('body'i'.'n) \== u | r.i \= 0 | r.i.errm \== '')
end
call check wrong, 0
call check CurlGetinfo(h.7, 'RESPONSE_CODE') CurlGetinfo(h.7, 'SIZE_DOWNLOAD'), '200 259.000000'

/* Successes and failures mixed: each its own code; the error variables tell the first. */
call CurlSetopt h.1, 'URL', http'/bytes?lines=1'
call CurlSetopt h.2, 'URL', 'http://127.0.0.1:1/'
call CurlSetopt h.3, 'URL', http'/status/404'
call CurlSetopt h.3, 'FAILONERROR', 1
call CurlSetopt h.4, 'URL', http'/slow?seconds=5'
call CurlSetopt h.4, 'TIMEOUTMS', 300
call CurlSetopt h.5, 'URL', http'/bytes?lines=5'
do i = 1 to 5
  call CurlSetopt h.i, 'OUTSTEM', 'mixed'i'.'
end
m.0 = 5; do i = 1 to 5; m.i = h.i; end
call check CurlMultiPerform('m.', 'r.'), 3
call check r.0 r.1 r.2 r.3 r.4 r.5, '5 0 7 22 28 0'
call check '['r.1.errm']' left(r.4.errm, 19), '[] Operation timed out'
call check curlerror.intcode curlerror.curlcode left(curlerror.curlerrm, 17), '-1 7 Failed to connect'
call check mixed1.0 mixed5.0 mixed5.5, 1 5 u

/* One connection at a time: the same transfers, one after another. */
do i = 1 to 5
  call CurlSetopt h.i, 'URL', http'/bytes?lines='i
  call CurlSetopt h.i, 'FAILONERROR', 0
  call CurlSetopt h.i, 'TIMEOUTMS', 0
  call CurlSetopt h.i, 'OUTSTEM', 'serial'i'.'
end
call check CurlMultiPerform('m.', , 1) curlerror.intcode serial1.0 serial5.0, '0 0 1 5'

/* Bad input performs nothing, with an error of its own. */
call CurlSetopt h.1, 'URL', http'/bytes?lines=1'
call CurlSetopt h.1, 'OUTSTEM', 'untouched.'
freed = CurlInit(); call CurlCleanup freed
bad.1 = "'m'";                          code.1 = -8
bad.2 = "'nocount.'";                   code.2 = -8
bad.3 = "'neg.'";                       code.3 = -8
bad.4 = "'gap.'";                       code.4 = -8
bad.5 = "'stale.'";                     code.5 = -5
bad.6 = "'twice.'";                     code.6 = -17
bad.7 = "'one.', 'notastem'";           code.7 = -8
bad.8 = "'one.', , 'x'";                code.8 = -2
bad.9 = "'one.', , -1";                 code.9 = -2
/* Counts past libcurl's long would wrap into another limit. */
bad.10 = "'one.', , 2147483648";        code.10 = -2
bad.11 = "'one.', , 4294967297";        code.11 = -2
bad.0 = 11
neg.0 = -1; gap.0 = 2; gap.1 = h.1
stale.0 = 2; stale.1 = h.1; stale.2 = freed
twice.0 = 2; twice.1 = h.1; twice.2 = h.1
one.0 = 1; one.1 = h.1
do i = 1 to bad.0
  interpret 'n = CurlMultiPerform('bad.i')'
  call check n curlerror.intcode symbol('UNTOUCHED.0'), ' 'code.i 'LIT', bad.i
end
none.0 = 0
call check CurlMultiPerform('none.', 'r.') r.0 curlerror.intcode, '0 0 0'
call check CurlMultiPerform('one.') untouched.0, '0 1'
call CurlSetopt h.1, 'OUTSTEM', 'most.'
call check CurlMultiPerform('one.', , 2147483647) curlerror.intcode most.0, '0 0 1'

do i = 1 to h.0
  call CurlCleanup h.i
end
say 'ok'
exit 0
