/* Sets a whole group of options in one call, from stems: option names, values and
   (optionally) the extra argument each option takes.
   Usage: lariat setopt_stems.rexx URL */
parse arg url .
if url = '' then do
  say 'Usage: lariat setopt_stems.rexx URL'
  exit 2
end
call CurlLoadFuncs

h = CurlInit()
opt.1 = 'URL';            val.1 = url;                   extra.1 = ''
opt.2 = 'USERAGENT';      val.2 = 'lariat-stems/1.0';    extra.2 = ''
opt.3 = 'FOLLOWLOCATION'; val.3 = 'yes';                 extra.3 = ''
opt.4 = 'MAXREDIRS';      val.4 = 5;                     extra.4 = ''
opt.5 = 'HTTPHEADER';     val.5 = 'hdr.';                extra.5 = ''
opt.6 = 'OUTSTEM';        val.6 = 'reply.';              extra.6 = '0d0a'x
opt.0 = 6; val.0 = 6; extra.0 = 6
hdr.1 = 'X-Example: set from a stem'
hdr.0 = 1
/* Two stems: CurlSetopt h, 'opt.', 'val.'. Three stems: the extras as well. */
call CurlSetopt h, 'opt.', 'val.', 'extra.'
call check 'Setting the options'

call CurlPerform h
call check 'The transfer'
say 'Status' CurlGetinfo(h, 'RESPONSE_CODE') 'after' CurlGetinfo(h, 'REDIRECT_COUNT') 'redirects'
do i = 1 to reply.0
  say reply.i
end
call CurlCleanup h
exit 0

check: procedure expose curlerror.
  if curlerror.intcode = 0 then return
  say arg(1) 'failed:' curlerror.interrm '('curlerror.curlcode curlerror.curlerrm')'
  exit 1
