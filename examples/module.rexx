/* A program for the plain interpreter that loads lariat as a function library.
   Usage: regina module.rexx URL
   The interpreter finds liblariat.so through REGINA_ADDON_DIR, its own add-on
   directory or the library search path (LD_LIBRARY_PATH). */
parse arg url .
if url = '' then do
  say 'Usage: regina module.rexx URL'
  exit 2
end
if RxFuncQuery('CurlLoadFuncs') then
  call RxFuncAdd 'CurlLoadFuncs', 'lariat', 'CurlLoadFuncs'
call CurlLoadFuncs                        /* registers the other functions */
say 'Loaded' CurlVariable('VERSION')

h = CurlInit()
call CurlSetopt h, 'URL', url
call CurlSetopt h, 'OUTSTEM', 'body.'
call CurlPerform h
if curlerror.intcode \= 0 then do
  say 'The transfer failed:' curlerror.interrm '('curlerror.curlcode curlerror.curlerrm')'
  exit 1
end
say 'Status' CurlGetinfo(h, 'RESPONSE_CODE')',' body.0 'lines; the first:' body.1
call CurlCleanup h
call CurlDropFuncs 'UNLOAD'               /* de-registers every function of the package */
exit 0
