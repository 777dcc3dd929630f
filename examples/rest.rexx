/* A REST call: a JSON body built value by value and POSTed with a bearer token; the
   reply's fields read by pointer and a list in it walked with CurlJsonCount.
   Usage: lariat rest.rexx URL TOKEN
   Against a service that answers with what it received (/json), the reply holds the body. */
parse arg url token .
if url = '' | token = '' then do
  say 'Usage: lariat rest.rexx URL TOKEN'
  exit 2
end
call CurlLoadFuncs

body = CurlJsonNew()
call CurlJsonSet body, '/name', 'Ada Lovelace'
call CurlJsonSet body, '/born', 1815, 'NUMBER'
call CurlJsonSet body, '/active', , 'TRUE'
call CurlJsonSet body, '/notes/-', 'wrote the first program'
call CurlJsonSet body, '/notes/-', 'called it "a science of operations"'

h = CurlInit()
headers.1 = 'Content-Type: application/json'
headers.0 = 1
call CurlSetopt h, 'URL', url
call CurlSetopt h, 'HTTPHEADER', 'headers.'
call CurlSetopt h, 'HTTPAUTH', 'BEARER'
call CurlSetopt h, 'XOAUTH2BEARER', token
body.1 = CurlJsonText(body)
body.0 = 1
call CurlSetopt h, 'HTTPPOSTFIELDS', 'body.'
call CurlSetopt h, 'OUTSTEM', 'reply.'
call CurlPerform h
call check 'The request'
call CurlJsonFree body

say 'Status' CurlGetinfo(h, 'RESPONSE_CODE')
reply = CurlJsonParse('reply.', 'STEM')
call check 'The reply'
say CurlJsonGet(reply, '/method') 'with' CurlJsonGet(reply, '/authorization', '(no credentials)')
say 'Name:' CurlJsonGet(reply, '/json/name') '- born' CurlJsonGet(reply, '/json/born')
if CurlJsonGet(reply, '/json/active') then say 'Active'
notes = CurlJsonCount(reply, '/json/notes')
say notes 'notes:'
do i = 0 to notes - 1
  say '  ' || CurlJsonGet(reply, '/json/notes/' || i)
end
call CurlJsonFree reply
call CurlCleanup h
exit 0

check: procedure expose curlerror.
  if curlerror.intcode = 0 then return
  say arg(1) 'failed:' curlerror.interrm '('curlerror.curlcode curlerror.curlerrm')'
  exit 1
