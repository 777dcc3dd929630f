/* exchange(h): the whole response to the request handle h describes, by way of a file;
   the transfer must succeed. Routines it calls see h and curlerror. only. Appended to
   every case by rexx_case.py. */
exchange: procedure expose curlerror.
  parse arg h
  call CurlSetopt h, 'OUTFILE', 'echo.out'
  call CurlPerform h
  call check curlerror.curlcode, 0, 'transfer', sigl
  text = charin('echo.out', 1, chars('echo.out'))
  call stream 'echo.out', 'c', 'close'
  return text
