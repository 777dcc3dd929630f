/* Builds and frees a header list and a MIME structure of n elements each; prints the
   cost per element in nanoseconds of each: the CurlSetopt HTTPHEADER call that builds
   the list and the CurlCleanup that frees it; the CurlMimeAddpart and CurlMimeName
   calls of every part and the CurlMimeFree of the structure.
   Usage: lariat scale.rexx n */
options NOEXT_COMMANDS_AS_FUNCS
parse arg n
do i = 1 to n
  line.i = 'X-Header-'i': value' i
end
line.0 = n

h = CurlInit()
call time 'R'
call CurlSetopt h, 'HTTPHEADER', 'line.'
if curlerror.intcode \= 0 then call fail 'HTTPHEADER:' curlerror.interrm
call CurlCleanup h
headers = time('E')

h = CurlInit()
m = CurlMimeInit(h)
call time 'R'
do i = 1 to n
  p = CurlMimeAddpart(m)
  if p = '' then call fail 'part' i':' curlerror.interrm
  call CurlMimeName p, 'field'i
end
call CurlMimeFree m
parts = time('E')
call CurlCleanup h
say format(headers / n * 1e9, , 0) format(parts / n * 1e9, , 0)
exit 0

fail:
  say 'scale.rexx:' arg(1)
  exit 1
