/* Calls while a run holds transfers: every function on the routine's own handle, another
   handle of the run, a handle outside it and a handle of a run that ended, from inside a
   routine, from code a trap or a SIGNAL took there, after an EXIT in a routine of another
   program file, and from procedures nested deeper in each; then what the run makes of
   it, and the structures a running transfer sends. */
http = value('LARIAT_HTTP',,'ENVIRONMENT')
/* Getinfo Escape Setopt(URL) Setopt(OUTSTEM) Perform MultiPerform Reset Cleanup, then
   Getinfo of the number left */
running = '0 0 -16 -16 -16 -16 -16 0 -5'
idle = '0 0 0 0 0 0 0 0 -5'
abandoned = '-20 -20 -20 -20 -20 -20 -20 0 -5'

/* how, procedure levels deeper, expected for the run's two handles */
call case 'inroutine', 0, running
call case 'inroutine', 1, running
call case 'inroutine', 2, running
call case 'inroutine', 20, running
call case 'trapping', 0, running
call case 'trapping', 2, running
call case 'signalling', 0, running
call case 'quit', 0, abandoned
call case 'quit', 1, abandoned
call case 'quit', 2, abandoned
call case 'quit', 20, abandoned

/* A handle whose transfer ended within the run belongs to the run until it returns;
   CurlCleanup of it leaves its result and frees nothing the run reads. */
f.0 = 2
f.1 = CurlInit(); call CurlSetopt f.1, 'URL', http'/drip?pieces=10&delay=30'
call CurlSetopt f.1, 'XFERINFOFUNCTION', 'ender'; call CurlSetopt f.1, 'OUTSTEM', 'fa.'
f.2 = CurlInit(); call CurlSetopt f.2, 'URL', http'/bytes'; call CurlSetopt f.2, 'OUTSTEM', 'fb.'
fb.0 = 0; said = ''
call check CurlMultiPerform('f.', 'fr.') fr.1 fr.2 fa.0 fb.0, '0 0 0 10 1'
call check said, '-16 -16 200 0 -5'
call CurlCleanup f.1

/* The error variables describe CurlPerform and CurlMultiPerform, not a failed call of
   their routines; results. is set though every routine called the package. */
h = CurlInit()
calls = 0
call CurlSetopt h, 'URL', http'/bytes?lines=3'
call CurlSetopt h, 'WRITEFUNCTION', 'failing', '0a'x
call CurlPerform h
call check curlerror.intcode curlerror.curlcode, '0 0', 'CurlPerform'
m.0 = 1; m.1 = h
call check CurlMultiPerform('m.', 'r.') curlerror.intcode r.0 r.1, '0 0 1 0', 'CurlMultiPerform'

/* CurlReset removes the routines for good. */
call CurlSetopt h, 'XFERINFOFUNCTION', 'failing'
call CurlReset h
calls = 0
do 2
  call CurlSetopt h, 'URL', http'/bytes'
  call CurlSetopt h, 'OUTSTEM', 'b.'
  call CurlPerform h
  call check curlerror.intcode b.0 calls, '0 1 0', 'after CurlReset'
end

/* Routine calls nest 16 deep at most: each routine performs the next handle. */
do i = 1 to 20
  n.i = CurlInit()
  call CurlSetopt n.i, 'URL', http'/bytes'
  call CurlSetopt n.i, 'WRITEFUNCTION', 'nest'
end
level = 0; deepest = 0; said. = ''
call CurlPerform n.1
call check curlerror.intcode deepest said.16 said.15, '0 16 -21 23 0 0', 'nesting'
call check interrm.16, 'LARIAT-21: Routine calls nested too deeply: nest'
do i = 1 to 20; call CurlCleanup n.i; end

/* The MIME structure and the form a running transfer sends stay as they are. */
m = CurlMimeInit(h); p = CurlMimeAddpart(m); call CurlMimeName p, 'f'; call CurlMimeData p, 'data'
inner = CurlMimeInit(h); q = CurlMimeAddpart(m); call CurlMimeSubparts q, inner
r = CurlMimeAddpart(inner); call CurlMimeData r, 'nested'
call CurlSetopt h, 'URL', http'/echo'
call CurlSetopt h, 'MIMEPOST', m
call CurlSetopt h, 'OUTSTEM', 'echo.'
call CurlSetopt h, 'XFERINFOFUNCTION', 'mimes'
mimes = ''
call CurlPerform h
call check curlerror.intcode mimes, '0 -16 -16 -16 -16 -16 -16 -16 -16 -16 -16'
sent = ''
do i = 1 to echo.0; sent = sent echo.i; end
call check (pos('data', sent) > 0) (pos('nested', sent) > 0), '1 1'
call CurlMimeData p, 'changed'
call check curlerror.intcode, 0, 'after the run'
call CurlSetopt h, 'MIMEPOST', ''
call CurlFormAdd h, 'COPYCONTENTS', 'field', '', 'value'
call CurlSetopt h, 'HTTPPOSTFORM', ''
call CurlSetopt h, 'XFERINFOFUNCTION', 'forms'
forms = ''
call CurlPerform h
call check curlerror.intcode forms, '0 -16 -16'
call CurlFormFree h
call check curlerror.intcode, 0, 'form after the run'
call CurlCleanup h
say 'ok'
exit 0

/* A run of two handles (own calls the routine, other runs on), an idle handle and one
   whose run ended; at the routine's first call the context is made and each handle
   probed, how levels deeper. */
case: procedure expose http sigl running idle abandoned curlerror.
  parse arg how, depth, expected
  line = sigl
  own = CurlInit(); other = CurlInit(); outside = CurlInit(); ended = CurlInit()
  call CurlSetopt ended, 'URL', http'/bytes'
  call CurlSetopt ended, 'OUTSTEM', 'e.'
  call CurlPerform ended
  call CurlSetopt own, 'URL', http'/drip?pieces=4&delay=20'
  call CurlSetopt other, 'URL', http'/drip?pieces=8&delay=20'
  call CurlSetopt other, 'OUTSTEM', 'ob.'
  call CurlSetopt own, 'WRITEFUNCTION', how
  probed = ''
  m.0 = 2; m.1 = own; m.2 = other
  if how == 'quit' then do
    call charout 'exiting.rexx', 'parse arg m.1, m.2; m.0 = 2; call CurlMultiPerform "m.", "r."' || '0a'x,
      || 'return "returned"' || '0a'x || 'quit: exit "left"' || '0a'x
    call charout 'exiting.rexx'
    call check './exiting.rexx'(own, other), 'left', how, line
    call probes depth
  end
  else do
    call check CurlMultiPerform('m.', 'r.') curlerror.intcode curlerror.curlcode, '2 -1 42', how, line
    call check r.0 r.1 r.2 r.2.errm, '2 42 42 Transfer ended by CurlCleanup', how, line
    call check symbol('ob.0'), 'LIT', how 'stems after the cleanup', line
  end
  call check probed, expected '/' expected '/' idle '/' idle, how depth, line
  call check CurlInit() \== '', 1, how 'CurlInit', line
  return

/* The routines of the contexts. */
inroutine: call probes depth; return
trapping:
  signal on syntax name trapped
  x = 1 / 0
trapped: call probes depth; return
signalling: signal away
away: call probes depth; return
ender:
  if said \== '' | fb.0 \= 1 then return 0
  call CurlSetopt f.2, 'URL', http'/bytes';   said = curlerror.intcode
  call CurlPerform f.2;                      said = said curlerror.intcode
  said = said CurlGetinfo(f.2, 'RESPONSE_CODE')
  call CurlCleanup f.2;                      said = said curlerror.intcode
  x = CurlGetinfo(f.2, 'RESPONSE_CODE');     said = said curlerror.intcode
  return 0
failing: call CurlSetopt arg(2), 'NOSUCHOPTION', 1; calls = calls + 1; return
nest:
  level = level + 1
  deepest = max(deepest, level)
  k = level + 1
  if k <= 20 then do
    call CurlPerform n.k
    said.level = curlerror.intcode curlerror.curlcode
    interrm.level = curlerror.interrm
  end
  level = level - 1
  return
mimes:
  if mimes \== '' then return 0
  call CurlMimeData p, 'x';            mimes = curlerror.intcode
  call CurlMimeName p, 'g';            mimes = mimes curlerror.intcode
  call CurlMimeType p, 'text/plain';   mimes = mimes curlerror.intcode
  call CurlMimeFilename p, 'a.txt';    mimes = mimes curlerror.intcode
  call CurlMimeEncoder p, 'base64';    mimes = mimes curlerror.intcode
  hd.0 = 1; hd.1 = 'X-A: b'
  call CurlMimeHeaders p, 'hd.';       mimes = mimes curlerror.intcode
  call CurlMimeData r, 'x';            mimes = mimes curlerror.intcode
  call CurlMimeAddpart m;              mimes = mimes curlerror.intcode
  call CurlMimeSubparts p, '';         mimes = mimes curlerror.intcode
  call CurlMimeFree m;                 mimes = mimes curlerror.intcode
  return 0
forms:
  if forms \== '' then return 0
  call CurlFormAdd h, 'COPYCONTENTS', 'more', '', 'x'; forms = curlerror.intcode
  call CurlFormFree h;                                forms = forms curlerror.intcode
  return 0

/* Probes every handle from depth procedure levels deeper, once. */
probes: procedure expose own other outside ended probed http curlerror.
  parse arg depth
  if probed \== '' then return
  if depth > 0 then return probes(depth - 1)
  probed = probe(own) '/' probe(other) '/' probe(outside) '/' probe(ended)
  return 0

probe: procedure expose http curlerror.
  parse arg t
  x = CurlGetinfo(t, 'RESPONSE_CODE');  s = curlerror.intcode
  x = CurlEscape(t, 'a b');             s = s curlerror.intcode
  call CurlSetopt t, 'URL', http'/bytes'; s = s curlerror.intcode
  call CurlSetopt t, 'OUTSTEM', 'pb.';  s = s curlerror.intcode
  call CurlPerform t;                   s = s curlerror.intcode
  call CurlSetopt t, 'OUTSTEM', 'pb.'
  x.0 = 1; x.1 = t
  call CurlMultiPerform 'x.';           s = s curlerror.intcode
  call CurlReset t;                     s = s curlerror.intcode
  call CurlCleanup t;                   s = s curlerror.intcode
  x = CurlGetinfo(t, 'RESPONSE_CODE');  s = s curlerror.intcode
  return s
