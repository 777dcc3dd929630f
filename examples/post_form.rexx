/* Posts a multipart/form-data form built with CurlFormAdd: a text field and a file.
   Usage: lariat post_form.rexx URL [FILE]
   Without FILE the program sends its own source. */
parse arg url file .
if url = '' then do
  say 'Usage: lariat post_form.rexx URL [FILE]'
  exit 2
end
if file = '' then parse source . . file
call CurlLoadFuncs

h = CurlInit()
/* The form belongs to the program (not to the handle) until CurlFormFree. */
call CurlFormAdd h, 'COPYCONTENTS', 'comment', 'text/plain', 'Sent by lariat'
call CurlFormAdd h, 'FILE', 'upload', 'text/plain', file
call check 'Building the form'
call CurlSetopt h, 'URL', url
call CurlSetopt h, 'HTTPPOSTFORM', ''     /* hand the form to the handle */
call CurlSetopt h, 'OUTSTEM', 'reply.', '0d0a'x
call CurlPerform h
call check 'The post'

say 'Status' CurlGetinfo(h, 'RESPONSE_CODE')', sent' format(CurlGetinfo(h, 'SIZE_UPLOAD'), , 0) 'bytes'
do i = 1 to reply.0
  say reply.i
end
call CurlFormFree h                       /* after the last transfer that uses it */
call CurlCleanup h
exit 0

check: procedure expose curlerror.
  if curlerror.intcode = 0 then return
  say arg(1) 'failed:' curlerror.interrm '('curlerror.curlcode curlerror.curlerrm')'
  exit 1
