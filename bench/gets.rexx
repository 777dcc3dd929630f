/* Many small GETs on one reused handle, each into the stem BODY. with its response
   code checked. Usage: lariat gets.rexx url count lines */
options NOEXT_COMMANDS_AS_FUNCS
parse arg url count nlines
h = CurlInit()
if h = '' then call fail 'CurlInit failed'
do i = 1 to count
  call CurlSetopt h, 'URL', url
  call CurlSetopt h, 'OUTSTEM', 'body.'
  call CurlPerform h
  code = CurlGetinfo(h, 'RESPONSE_CODE')
  if code \= 200 | body.0 \= nlines then
    call fail 'request' i': code "'code'", body.0 "'body.0'" ('curlerror.interrm')'
end
call CurlCleanup h
exit 0

fail:
  say 'gets.rexx:' arg(1)
  exit 1
