/* CurlDuphandle: a copy with every option of the original, its own from then on. */
http = value('LARIAT_HTTP',,'ENVIRONMENT')
got. = ''
h = CurlInit()
call CurlSetopt h, 'URL', http'/echo'
hdr.0 = 1; hdr.1 = 'X-Lariat: first'
call CurlSetopt h, 'HTTPHEADER', 'hdr.'
post.0 = 2; post.1 = 'body'; post.2 = 'first'
call CurlSetopt h, 'HTTPPOSTFIELDS', 'post.', '='
call CurlSetopt h, 'WRITEFUNCTION', 'collect'
call CurlSetopt h, 'PRIVATE', 'mine'
c = CurlDuphandle(h)
call check curlerror.intcode datatype(c, 'W') (c \= h), '0 1 1'

/* The original changes; the copy keeps what it was given. */
hdr.1 = 'X-Lariat: second'
call CurlSetopt h, 'HTTPHEADER', 'hdr.'
post.2 = 'second'
call CurlSetopt h, 'HTTPPOSTFIELDS', 'post.', '='
call CurlSetopt h, 'PRIVATE', 'changed'
call CurlPerform h
call CurlPerform c
call check curlerror.intcode, 0
call check pos('X-Lariat: second', got.h) > 0 & right(got.h, 11) == 'body=second', 1, 'original'
call check pos('X-Lariat: first', got.c) > 0 & right(got.c, 10) == 'body=first', 1, 'copy'
call check pos('POST /echo', got.c) CurlGetinfo(c, 'PRIVATE') CurlGetinfo(h, 'PRIVATE'), '1 mine changed'

/* Either survives the other; the copy of a copy too. */
cc = CurlDuphandle(c)
call CurlCleanup c
got.cc = ''
call CurlPerform cc
call check curlerror.intcode right(got.cc, 10), '0 body=first'
call CurlCleanup cc
got.h = ''
call CurlPerform h
call check curlerror.intcode right(got.h, 11), '0 body=second'

/* A copy takes no output stem or open file of the original's, and sends its input
   stem; the original's stay for its own next transfer. */
o = CurlInit()
call CurlSetopt o, 'URL', http'/upload/original'
call CurlSetopt o, 'UPLOAD', 1
in.0 = 2; in.1 = 'line one'; in.2 = 'line two'
call CurlSetopt o, 'INSTEM', 'in.'
call CurlSetopt o, 'OUTSTEM', 'orig.'
call CurlSetopt o, 'HEADERFILE', 'original.head'
oc = CurlDuphandle(o)
call CurlSetopt oc, 'URL', http'/upload/copy'
call CurlPerform oc
call check curlerror.intcode CurlGetinfo(oc, 'RESPONSE_CODE') symbol('ORIG.0'), '0 201 LIT'
call check stream('original.head', 'c', 'query size'), 0
call CurlPerform o
call check curlerror.intcode orig.0 (stream('original.head', 'c', 'query size') > 0), '0 1 1'
f = CurlInit()
call CurlSetopt f, 'URL', http'/uploaded/copy'
call CurlSetopt f, 'OUTSTEM', 'back.'
call CurlPerform f
call check back.0 back.1, 1 'line oneline two'

/* Not a transfer handle. */
m = CurlMultiInit()
bad.1 = 'CurlDuphandle(m)'
bad.2 = 'CurlDuphandle("")'
bad.3 = 'CurlDuphandle(c)'
bad.4 = 'CurlDuphandle("x")'
bad.0 = 4
do i = 1 to bad.0
  interpret 'x =' bad.i
  call check x curlerror.intcode, ' -5', bad.i
end
call CurlMultiCleanup m
call CurlCleanup h
call CurlCleanup o
call CurlCleanup oc
call CurlCleanup f
say 'ok'
exit 0

collect:
  k = arg(2)
  got.k = got.k || arg(1)
  return
