/* GETs of url?n=1 to url?n=COUNT, at most PARALLEL at once, each body into an output
   stem; checks every response code and line count and prints the count.
   Usage: lariat pipeline.rexx how url count parallel lines
     wait     one multi handle that stays: as each transfer ends (CurlMultiWait), its
              handle takes the next URL and is added again
     batches  CurlMultiPerform of PARALLEL handles at a time, reused batch after batch */
options NOEXT_COMMANDS_AS_FUNCS
parse arg how url count parallel lines
next = 0; ended = 0
h.0 = parallel
do i = 1 to parallel
  h.i = CurlInit()
end
if how = 'wait' then do
  m = CurlMultiInit()
  do i = 1 to parallel while next < count
    call start h.i
    call CurlMultiAdd m, h.i
  end
  do while ended < count
    call CurlMultiWait m, 'done.'
    do j = 1 to done.0
      k = done.j
      if done.j.code \= 0 then call fail 'transfer' n.k':' done.j.code done.j.errm
      call check done.j
      if next < count then do
        call start done.j
        call CurlMultiAdd m, done.j
      end
    end
  end
  call CurlMultiCleanup m
end
else if how = 'batches' then do
  do while next < count
    h.0 = min(parallel, count - next)
    do i = 1 to h.0
      call start h.i
    end
    failed = CurlMultiPerform('h.')
    if failed \= 0 then call fail failed 'failed; the first:' curlerror.curlcode curlerror.curlerrm
    do i = 1 to h.0
      call check h.i
    end
  end
end
else call fail 'unknown way' how
do i = 1 to parallel
  call CurlCleanup h.i
end
say ended
exit 0

/* The handle takes the next URL. */
start:
  k = arg(1)
  next = next + 1
  n.k = next
  call CurlSetopt k, 'URL', url'?n='next
  call CurlSetopt k, 'OUTSTEM', 'body.'k'.'
  return

check:
  k = arg(1)
  status = CurlGetinfo(k, 'RESPONSE_CODE')
  if status \= 200 | body.k.0 \= lines then call fail 'transfer' n.k': code' status',' body.k.0 'lines'
  ended = ended + 1
  return

fail:
  say 'pipeline.rexx:' arg(1)
  exit 1
