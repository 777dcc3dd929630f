/* Many GETs of one small body; checks every response code and body size and prints the
   number of connections made. Usage: lariat multi.rexx how url count size [cafile]
     multi    all at once with CurlMultiPerform, each body into a stem of its own; with
              cafile, HTTP/2 over TLS on one connection (PIPEWAIT, one connection at most)
     routine  the same, each body handed to a routine that adds up the bytes per handle
     serial   one after another with CurlPerform on one handle, the body into a stem */
options NOEXT_COMMANDS_AS_FUNCS
parse arg how url count size cafile
connections = 0
received. = 0
if how = 'multi' | how = 'routine' then do
  h.0 = count
  do i = 1 to count
    h.i = CurlInit()
    call CurlSetopt h.i, 'URL', url
    if how = 'multi' then call CurlSetopt h.i, 'OUTSTEM', 'body'i'.'
    else call CurlSetopt h.i, 'WRITEFUNCTION', 'receive'
    if cafile \= '' then do
      call CurlSetopt h.i, 'CAINFO', cafile
      call CurlSetopt h.i, 'HTTP_VERSION', 'VERSION_2TLS'
      call CurlSetopt h.i, 'PIPEWAIT', 1
    end
  end
  failed = CurlMultiPerform('h.', 'result.', (cafile \= ''))
  if failed \= 0 then call fail failed 'failed; the first:' curlerror.curlcode curlerror.curlerrm
  do i = 1 to count
    call check h.i, i
    k = h.i
    if how = 'routine' then if received.k \= size then call fail 'transfer' i':' received.k 'bytes received'
    call CurlCleanup h.i
  end
end
else if how = 'serial' then do
  h = CurlInit()
  do i = 1 to count
    call CurlSetopt h, 'URL', url
    call CurlSetopt h, 'OUTSTEM', 'body.'
    call CurlPerform h
    if curlerror.intcode \= 0 then call fail 'transfer' i':' curlerror.curlcode curlerror.curlerrm
    call check h, i
  end
  call CurlCleanup h
end
else call fail 'unknown way' how
say connections
exit 0

/* A piece of a body and its handle's number. */
receive:
  k = arg(2)
  received.k = received.k + length(arg(1))
  return

check:
  code = CurlGetinfo(arg(1), 'RESPONSE_CODE')
  got = CurlGetinfo(arg(1), 'SIZE_DOWNLOAD_T')
  if code \= 200 | got \= size then call fail 'transfer' arg(2)': code' code',' got 'bytes'
  connections = connections + CurlGetinfo(arg(1), 'NUM_CONNECTS')
  return

fail:
  say 'multi.rexx:' arg(1)
  exit 1
