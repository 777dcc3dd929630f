/* A program for the plain interpreter that loads lariat as a function library.
   Usage: regina ./module.rexx URL
   The interpreter finds liblariat.so through REGINA_ADDON_DIR, its own add-on
   directory or the loader's search (LD_LIBRARY_PATH, the system's library
   directories). */
parse arg url .
if url = '' then do
  say 'Usage: regina ./module.rexx URL'
  exit 2
end
if RxFuncQuery('CurlLoadFuncs') then do
  /* 0: loaded; 40: liblariat.so was not found; 50: it is not lariat's library */
  loaded = RxFuncAdd('CurlLoadFuncs', 'lariat', 'CurlLoadFuncs')
  if loaded \= 0 then do
    say 'Could not load lariat: RxFuncAdd answered' loaded'.'
    say 'Install it (the Debian package, or cmake --install as root), or set'
    say 'REGINA_ADDON_DIR (or LD_LIBRARY_PATH) to the directory of liblariat.so.'
    exit 3
  end
end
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
