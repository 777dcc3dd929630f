/* Calls one external function many times with the same short text and checks every
   result; prints the cost of one call in nanoseconds, net of the same loop without
   the call. Usage: escape.rexx how count escaped text, where how is
     lariat   CurlEscape, whose results must be escaped (run by lariat)
     echo     the benchmark host's Echo, which returns text (run by rexxhost)
     empty    only the loop without the call, twice (run by rexxhost): what a call's
              instruction count is net of */
options NOEXT_COMMANDS_AS_FUNCS
parse arg how count escaped text
if how = 'lariat' then do
  h = CurlInit()
  expect = escaped
end
else do
  h = 1
  expect = text
end
call time 'R'
do i = 1 to count
  r = expect
  if r \== expect then call fail 'never'
end
empty = time('R')
if how = 'lariat' then
  do i = 1 to count
    r = CurlEscape(h, text)
    if r \== expect then call fail 'call' i 'gave "'r'"'
  end
else if how = 'echo' then
  do i = 1 to count
    r = Echo(h, text)
    if r \== expect then call fail 'call' i 'gave "'r'"'
  end
else
  do i = 1 to count
    r = expect
    if r \== expect then call fail 'never'
  end
full = time('E')
say format((full - empty) / count * 1e9, , 0)
exit 0

fail:
  say 'escape.rexx:' arg(1)
  exit 1
