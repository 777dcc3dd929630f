/* Fetches a page into a stem and shows what came back.
   Usage: lariat examples/get.rexx URL */
parse arg url .
if url = '' then do
  say 'Usage: lariat get.rexx URL'
  exit 2
end
call CurlLoadFuncs
say 'Using' !LARIAT.!VERSION 'through' CurlVariable('VERSION')

h = CurlInit()
call CurlSetopt h, 'URL', url
call CurlSetopt h, 'USERAGENT', 'lariat example'
call CurlSetopt h, 'FOLLOWLOCATION', 'yes'
call CurlSetopt h, 'OUTSTEM', 'body.'
call CurlSetopt h, 'HEADERSTEM', 'head.'
call CurlPerform h
if curlerror.intcode \= 0 then do
  say 'The transfer failed:' curlerror.interrm '('curlerror.curlcode curlerror.curlerrm')'
  exit 1
end

say 'Status' CurlGetinfo(h, 'RESPONSE_CODE') 'in' CurlGetinfo(h, 'TOTAL_TIME') 'seconds,',
    format(CurlGetinfo(h, 'SIZE_DOWNLOAD'), , 0) 'bytes of' CurlGetinfo(h, 'CONTENT_TYPE')
say head.0 'header lines, the first:' head.1
say body.0 'body lines; the first three:'
do i = 1 to min(3, body.0)
  say '  ' body.i
end
call CurlCleanup h
exit 0
