/* The request body has one source: of every two sources set on a handle, in either
   order, the later is what the echo endpoint receives, with the length libcurl's size
   options give it or are bound to. */
http = value('LARIAT_HTTP',,'ENVIRONMENT')
crlf = '0d0a'x; blank = crlf || crlf
call charout 'upload.txt', 'the file body'
call charout 'upload.txt'
/* source: its body as the server receives it ('' for the multipart ones, whose marker
   is checked instead), and whether its length is the handle's to know. */
sources = 'FIELDS COPY INSTEM READ INFILE MIME FORM'
body.fields = 'a=1&b=2'; held.fields = 1
body.copy = '{"c":' || '00'x || '3}'; held.copy = 1
body.instem = 'one' || crlf || 'two' || crlf; held.instem = 1
body.read = 'the routine body'; held.read = 0
body.infile = 'the file body'; held.infile = 0
body.mime = ''; mark.mime = 'mime-part-value'; held.mime = 0
body.form = ''; mark.form = 'form-part-value'; held.form = 0
call CurlFormAdd 0, 'COPYCONTENTS', 'f', '', mark.form

do i = 1 to words(sources)
  do j = 1 to words(sources)
    a = word(sources, i); b = word(sources, j)
    if a == b then iterate
    /* Without a size, then with the size of the later body set after it. */
    do sized = 0 to 1
      what = a 'then' b 'sized' sized
      h = CurlInit()
      call CurlSetopt h, 'URL', http'/echo'
      call source h, a
      call source h, b
      if sized then do
        call CurlSetopt h, 'POSTFIELDSIZE', length(body.b)
        call check curlerror.intcode, 0, what 'size'
      end
      parse value counted_exchange(h) with head (blank) got
      select
        when body.b == '' then do
          call check (pos(mark.b, got) > 0) (pos('multipart/form-data', head) > 0), '1 1', what
          other = word('FORM MIME', (b == 'FORM') + 1)
          if symbol('mark.'other) == 'VAR' then call check pos(mark.other, got), 0, what 'other part'
        end
        when held.b | sized then do
          call check got, body.b, what
          call check pos('Content-Length: 'length(body.b)crlf, head) > 0, 1, what 'length'
        end
        otherwise
          call check got, body.b, what
          call check pos('Transfer-Encoding: chunked', head) > 0, 1, what 'chunked'
      end
      call CurlCleanup h
    end
  end
end

/* A size that differs from a held body is refused, and the body goes out whole. */
do i = 1 to words(sources)
  b = word(sources, i)
  if \held.b then iterate
  h = CurlInit()
  call CurlSetopt h, 'URL', http'/echo'
  call source h, b
  call CurlSetopt h, 'CURLOPT_POSTFIELDSIZE_LARGE', 200000
  call check curlerror.intcode curlerror.interrm, '-22 LARIAT-22: Size differs from the request body the handle holds:',
    length(body.b), b
  call CurlSetopt h, 'POSTFIELDSIZE', -1
  call check curlerror.intcode, -22, b '-1'
  parse value counted_exchange(h) with head (blank) got
  call check got, body.b, b 'after the refused sizes'
  call CurlCleanup h
end

/* A size announced before the routine is set stays its own: libcurl takes that much
   from a routine that never ends its body. */
h = CurlInit()
call CurlSetopt h, 'URL', http'/echo'
call CurlSetopt h, 'HTTPPOST', 1
call CurlSetopt h, 'POSTFIELDSIZE', 5
calls = 0
call CurlSetopt h, 'READFUNCTION', 'endless'
call CurlSetopt h, 'TIMEOUT', 20
parse value counted_exchange(h) with head (blank) got
call check got calls, 'xxxxx 5'
call check pos('Content-Length: 5'crlf, head) > 0, 1
call CurlCleanup h

/* The POST fields of one handle never reach past them into other memory. */
secret = CurlInit()
call CurlSetopt secret, 'USERPWD', 'alice:TOPSECRET-PASSWORD'
h = CurlInit()
call CurlSetopt h, 'URL', http'/echo'
f.0 = 1; f.1 = 'abc'
call CurlSetopt h, 'HTTPPOSTFIELDS', 'f.'
big.0 = 1; big.1 = copies('i', 100000)
call CurlSetopt h, 'INSTEM', 'big.'
parse value counted_exchange(h) with head (blank) got
call check length(got) verify(got, 'i'), '100000 0'
call CurlCleanup h
call CurlCleanup secret
say 'ok'
exit 0

source: procedure expose body. mark. crlf curlerror.
  parse arg h, kind
  select
    when kind == 'FIELDS' then do
      parse value body.fields with f.1 '&' f.2
      f.0 = 2
      call CurlSetopt h, 'HTTPPOSTFIELDS', 'f.', '&'
    end
    when kind == 'COPY' then call CurlSetopt h, 'COPYPOSTFIELDS', body.copy
    when kind == 'INSTEM' then do
      s.0 = 2; s.1 = 'one'; s.2 = 'two'
      call CurlSetopt h, 'HTTPPOST', 1
      call CurlSetopt h, 'INSTEM', 's.', crlf
    end
    when kind == 'READ' then do
      call CurlSetopt h, 'HTTPPOST', 1
      call CurlSetopt h, 'READFUNCTION', 'once'
    end
    when kind == 'INFILE' then do
      call CurlSetopt h, 'HTTPPOST', 1
      call CurlSetopt h, 'INFILE', 'upload.txt'
    end
    when kind == 'MIME' then do
      m = CurlMimeInit(h)
      p = CurlMimeAddpart(m)
      call CurlMimeName p, 'm'
      call CurlMimeData p, mark.mime
      call CurlSetopt h, 'MIMEPOST', m
    end
    when kind == 'FORM' then call CurlSetopt h, 'HTTPPOSTFORM', ''
  end
  call check curlerror.intcode, 0, 'setting' kind
  return

/* exchange(h) of the library, with the pieces the read routine gives counted anew: the
   routine sees given and calls. */
counted_exchange: procedure expose curlerror. given calls
  parse arg h
  given = 0
  call CurlSetopt h, 'OUTFILE', 'echo.out'
  call CurlPerform h
  call check curlerror.curlcode, 0, 'transfer'
  text = charin('echo.out', 1, chars('echo.out'))
  call stream 'echo.out', 'c', 'close'
  return text

once:
  given = given + 1
  if given == 1 then return 'the routine body'
  return ''

endless:
  calls = calls + 1
  return 'x'
