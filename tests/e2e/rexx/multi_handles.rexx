/* A multi handle that stays: transfers added one by one, each ending on its own. */
http = value('LARIAT_HTTP',,'ENVIRONMENT')
u = '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ'
m = CurlMultiInit()
call check curlerror.intcode datatype(m, 'W'), '0 1'
call CurlMultiSetopt m, 'MAX_TOTAL_CONNECTIONS', 4
call CurlMultiSetopt m, 'curlmopt_pipelining', 'CURLPIPE_MULTIPLEX'
call check curlerror.intcode, 0

/* A pipeline: three handles, reused as they end, carry twenty URLs; every body lands
   in the stem of its own URL. */
n = 20; k = 3
next = 1; running = 0; seen = 0; bad = ''
do i = 1 to k
  h.i = CurlInit()
  call start h.i
end
do while running > 0
  ended = CurlMultiWait(m, 'done.')
  call check curlerror.intcode, 0, 'wait'
  call check ended > 0 & ended = done.0, 1, 'ended' ended
  do j = 1 to done.0
    running = running - 1
    h = done.j
    url = url.h
    if done.j.code \= 0 | done.j.errm \== '' | value('body'url'.0') \= url | value('body'url'.'url) \== u then
      bad = bad url
    seen = seen + 1
    call start h
  end
end
call check seen || bad, n
call check CurlMultiWait(m, 'done.') done.0, '0 0', 'no transfers'

/* A slow transfer and two quick ones added while it runs: the quick ones end first; a
   wait that times out ends none, and a later wait gets the slow one. */
call CurlSetopt h.1, 'URL', http'/slow?seconds=0.5'
call CurlSetopt h.1, 'OUTSTEM', 'slow.'
call CurlMultiAdd m, h.1
call check CurlMultiWait(m, 'done.', 0) done.0, '0 0', 'at once'
do i = 2 to 3
  call CurlSetopt h.i, 'URL', http'/bytes?lines='i
  call CurlSetopt h.i, 'OUTSTEM', 'quick'i'.'
  call CurlMultiAdd m, h.i
end
got = ''
do while words(got) < 2
  call CurlMultiWait m, 'done.'
  do j = 1 to done.0; got = got done.j; end
end
call check wordpos(h.2, got) > 0 & wordpos(h.3, got) > 0, 1, got
call check words(got) quick2.0 quick3.0 symbol('SLOW.0'), '2 2 3 LIT'
call check CurlMultiWait(m, 'done.', 10) done.0 symbol('SLOW.0'), '0 0 LIT', 'timeout'
call check CurlMultiWait(m, 'done.') done.1 done.1.code slow.1, 1 h.1 0 'slept 0.5'

/* Removal stops a transfer: it ends as aborted, with what arrived, and its handle works
   again at once. */
call CurlSetopt h.1, 'URL', http'/drip?pieces=10&delay=1000'
call CurlSetopt h.1, 'OUTSTEM', 'removed.'
call CurlMultiAdd m, h.1
do 50 until CurlGetinfo(h.1, 'SIZE_DOWNLOAD_T') > 0
  call CurlMultiWait m, 'done.', 100
end
call CurlMultiRemove m, h.1
call check curlerror.intcode removed.0 removed.1, 0 1 u
call check CurlGetinfo(h.1, 'RESPONSE_CODE'), 200
call CurlSetopt h.1, 'URL', http'/bytes'
call CurlSetopt h.1, 'OUTSTEM', 'again.'
call CurlPerform h.1
call check curlerror.intcode again.0 again.1, 0 1 u
call check CurlMultiWait(m, 'done.', 0), 0

/* A failed transfer: its code and text in done., the error variables as after
   CurlMultiPerform. */
call CurlSetopt h.2, 'URL', 'http://127.0.0.1:1/'
call CurlMultiAdd m, h.2
call check CurlMultiWait(m, 'done.') done.1.code left(done.1.errm, 17), '1 7 Failed to connect'
call check curlerror.intcode curlerror.curlcode, '-1 7'

/* Bad input changes nothing; nor may a MIME structure a member sends change. */
sent = CurlMimeInit(h.3)
sentpart = CurlMimeAddpart(sent)
call CurlMimeName sentpart, 'field'
call CurlSetopt h.3, 'MIMEPOST', sent
call CurlMultiAdd m, h.3
m2 = CurlMultiInit()
mime = CurlMimeInit(h.2)
gone = CurlMultiInit(); call CurlMultiCleanup gone
free = CurlInit(); call CurlSetopt free, 'URL', http'/status/204'
bad.1 = 'CurlMultiAdd(h.2, m)';                     code.1 = -5
bad.2 = 'CurlMultiAdd(mime, h.2)';                  code.2 = -5
bad.3 = 'CurlMultiAdd(gone, h.2)';                  code.3 = -5
bad.4 = 'CurlMultiAdd("", h.2)';                    code.4 = -5
bad.5 = 'CurlMultiAdd(m, "")';                      code.5 = -5
bad.6 = 'CurlMultiAdd(m, h.3)';                     code.6 = -16
bad.7 = 'CurlMultiAdd(m2, h.3)';                    code.7 = -16
bad.8 = 'CurlMultiRemove(m2, h.3)';                 code.8 = -27
bad.9 = 'CurlMultiRemove(m, free)';                 code.9 = -27
bad.10 = 'CurlMultiWait(m2, "done")';               code.10 = -8
bad.11 = 'CurlMultiWait(m2, "done.", -1)';          code.11 = -2
bad.12 = 'CurlMultiWait(m2, "done.", "soon")';      code.12 = -2
bad.13 = 'CurlMultiWait(h.2, "done.")';             code.13 = -5
bad.14 = 'CurlMultiSetopt(m, "MAXREDIRS", 1)';      code.14 = -3
bad.15 = 'CurlMultiSetopt(m, "MAXCONNECTS", "x")';  code.15 = -2
bad.16 = 'CurlMultiSetopt(m, "PIPELINING", "x")';   code.16 = -3
bad.17 = 'CurlMultiSetopt(h.2, "MAXCONNECTS", 1)';  code.17 = -5
bad.18 = 'CurlMultiCleanup(h.2)';                   code.18 = -5
bad.19 = 'CurlSetopt(h.3, "VERBOSE", 1)';           code.19 = -16
bad.20 = 'CurlReset(h.3)';                          code.20 = -16
bad.21 = 'CurlPerform(h.3)';                        code.21 = -16
bad.22 = 'CurlMultiPerform("one.")';                code.22 = -16
bad.23 = 'CurlSetopt(m, "URL", http)';              code.23 = -5
bad.24 = 'CurlGetinfo(m, "RESPONSE_CODE")';         code.24 = -5
bad.25 = 'CurlMultiCleanup(gone)';                  code.25 = -5
bad.26 = 'CurlMimeData(sentpart, "x")';            code.26 = -16
bad.0 = 26
one.0 = 1; one.1 = h.3
do i = 1 to bad.0
  interpret 'x =' bad.i
  call check curlerror.intcode, code.i, bad.i
end
call check CurlMultiWait(m2, 'done.') done.0, '0 0', 'other multi handle'

/* A routine of a transfer in the wait may not change that multi handle. */
call CurlSetopt h.1, 'URL', http'/bytes?lines=2'
call CurlSetopt h.1, 'WRITEFUNCTION', 'inside'
inside. = ''
call CurlMultiAdd m, h.1
do until done.0 > 1 | inside.add \== ''
  call CurlMultiWait m, 'done.'
end
call check inside.add inside.remove inside.wait inside.cleanup inside.other, '-16 -16 -16 -16 0'
call check CurlMultiWait(m2, 'done.') done.1 done.1.code, 1 free 0, 'added by the routine'
call CurlSetopt h.1, 'WRITEFUNCTION', ''

/* From a routine during the wait, CurlCleanup of another transfer of the wait ends it at
   once, and the wait reports it ended by abort. */
call CurlSetopt h.1, 'URL', http'/drip?pieces=3&delay=200'
call CurlSetopt h.1, 'WRITEFUNCTION', 'ender'
call CurlSetopt h.2, 'URL', http'/slow?seconds=5'
victim = h.2
said = ''
call CurlMultiAdd m, h.1
call CurlMultiAdd m, h.2
got = ''
both = 0
do 100 until both
  call CurlMultiWait m, 'done.'
  do j = 1 to done.0; got = got done.j'='done.j.code; end
  both = wordpos(h.2'=42', got) > 0 & wordpos(h.1'=0', got) > 0
end
call check said both, '-16 0 1', got
call CurlGetinfo h.2, 'RESPONSE_CODE'
call check curlerror.intcode, -5, 'ended by the routine'
h.2 = CurlInit()
call CurlSetopt h.1, 'WRITEFUNCTION', ''

/* A wait that an EXIT in a routine of another program file left: the multi handle takes
   only CurlMultiCleanup, its transfer only CurlCleanup. */
call charout 'waiting.rexx', 'parse arg m; call CurlMultiWait m, "d."; return "returned"' || '0a'x,
  || 'quit: exit "left"' || '0a'x
call charout 'waiting.rexx'
left = CurlMultiInit()
call CurlSetopt h.2, 'URL', http'/bytes'
call CurlSetopt h.2, 'WRITEFUNCTION', 'quit'
call CurlMultiAdd left, h.2
call check './waiting.rexx'(left), 'left'
x = CurlMultiWait(left, 'done.');   after = curlerror.intcode
call CurlMultiAdd left, h.1;        after = after curlerror.intcode
x = CurlGetinfo(h.2, 'RESPONSE_CODE'); after = after curlerror.intcode
call CurlMultiCleanup left;         after = after curlerror.intcode
call CurlCleanup h.2;               after = after curlerror.intcode
x = CurlGetinfo(h.2, 'RESPONSE_CODE'); after = after curlerror.intcode
call check after, '-20 -20 -20 0 0 -5', 'abandoned'
h.2 = CurlInit()

/* CurlCleanup of a handle in a multi handle takes it out first; CurlMultiCleanup ends
   the transfers still in it, and their handles stay. */
call CurlSetopt h.2, 'URL', http'/slow?seconds=5'
call CurlMultiAdd m, h.2
call CurlCleanup h.3
call check curlerror.intcode CurlMultiWait(m, 'done.', 0), '0 0'
call CurlGetinfo h.3, 'RESPONSE_CODE'
call check curlerror.intcode, -5, 'cleaned up'
call CurlSetopt h.1, 'URL', http'/slow?seconds=5'
call CurlSetopt h.1, 'OUTSTEM', 'last.'
call CurlMultiAdd m2, h.1
call CurlMultiCleanup m
call CurlMultiCleanup m2
call check curlerror.intcode last.0, '0 0'
call CurlMultiAdd m, h.2
call check curlerror.intcode, -5, 'multi handle ended'
call CurlSetopt h.2, 'URL', http'/bytes'
call CurlSetopt h.2, 'OUTSTEM', 'after.'
call CurlPerform h.2
call check curlerror.intcode after.1, 0 u
do i = 1 to 2; call CurlCleanup h.i; end
call CurlCleanup free
say 'ok'
exit 0

/* Gives the handle the next URL and adds it, while URLs are left. */
start:
  if next > n then return
  h = arg(1)
  url.h = next
  call CurlSetopt h, 'URL', http'/bytes?lines='next
  call CurlSetopt h, 'OUTSTEM', 'body'next'.'
  call CurlMultiAdd m, h
  next = next + 1
  running = running + 1
  return

ender:
  if said \== '' then return
  call CurlSetopt victim, 'VERBOSE', 1;  said = curlerror.intcode
  call CurlCleanup victim;              said = said curlerror.intcode
  return

inside:
  if inside.add \== '' then return
  call CurlMultiAdd m, free;            inside.add = curlerror.intcode
  call CurlMultiRemove m, arg(2);       inside.remove = curlerror.intcode
  call CurlMultiWait m, 'x.';           inside.wait = curlerror.intcode
  call CurlMultiCleanup m;              inside.cleanup = curlerror.intcode
  call CurlMultiAdd m2, free;           inside.other = curlerror.intcode
  return
