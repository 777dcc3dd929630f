/* Posts form fields (application/x-www-form-urlencoded) and shows the answer.
   Usage: lariat post_fields.rexx URL
   Against a server that echoes the request (/echo), the last line shown is the body. */
parse arg url .
if url = '' then do
  say 'Usage: lariat post_fields.rexx URL'
  exit 2
end
call CurlLoadFuncs

h = CurlInit()
/* Each element is one name=value pair; values are escaped, the pairs joined with "&". */
fields.1 = 'name='CurlEscape(h, 'Ada Lovelace')
fields.2 = 'language=REXX'
fields.3 = 'note='CurlEscape(h, '1 + 1 = 2')
fields.0 = 3
call CurlSetopt h, 'URL', url
call CurlSetopt h, 'HTTPPOSTFIELDS', 'fields.', '&'
call CurlSetopt h, 'OUTSTEM', 'reply.', '0d0a'x  /* split the answer at CR LF */
call CurlPerform h
call check 'The post'

say 'Status' CurlGetinfo(h, 'RESPONSE_CODE')', sent' format(CurlGetinfo(h, 'SIZE_UPLOAD'), , 0) 'bytes'
do i = 1 to reply.0
  say reply.i
end
call CurlCleanup h
exit 0

check: procedure expose curlerror.
  if curlerror.intcode = 0 then return
  say arg(1) 'failed:' curlerror.interrm '('curlerror.curlcode curlerror.curlerrm')'
  exit 1
