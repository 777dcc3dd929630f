/* An upload from a READFUNCTION routine resumes as one from a file does: the bytes the
   server has are skipped of what the routine gives, over FTP (RESUMEFROM -1 asks the
   server) and HTTP (RESUMEFROM n). */
http = value('LARIAT_HTTP',,'ENVIRONMENT')
ftp = value('LARIAT_FTP',,'ENVIRONMENT')
root = value('LARIAT_FTP_ROOT',,'ENVIRONMENT')
body = 'the first part, then the rest of the body'
name = 'resumed-' || time('S') || random(99999) || '.txt'
call charout root'/'name, left(body, 15)
call charout root'/'name
h = CurlInit()
call CurlSetopt h, 'USERPWD', value('LARIAT_USER',,'ENVIRONMENT')':'value('LARIAT_PASSWORD',,'ENVIRONMENT')
call CurlSetopt h, 'URL', ftp'/'name
call CurlSetopt h, 'UPLOAD', 1
call CurlSetopt h, 'RESUMEFROM', -1
call CurlSetopt h, 'READFUNCTION', 'give'
call CurlSetopt h, 'TIMEOUT', 20
given = 0
call CurlPerform h
call check curlerror.curlcode, 0, 'FTP'
call check charin(root'/'name, 1, 100), body, 'the remote file'
call stream root'/'name, 'c', 'close'
call CurlCleanup h

/* In small pieces, so that the skip spans several of the routine's answers. */
h = CurlInit()
call CurlSetopt h, 'URL', http'/echo'
call CurlSetopt h, 'UPLOAD', 1
call CurlSetopt h, 'RESUMEFROM', 5
call CurlSetopt h, 'READFUNCTION', 'give3'
call CurlSetopt h, 'OUTFILE', 'echo.out'
call CurlSetopt h, 'TIMEOUT', 20
given = 0
call CurlPerform h
call check curlerror.curlcode, 0, 'HTTP'
parse value charin('echo.out', 1, chars('echo.out')) with head '0d0a0d0a'x got
call check got, substr(body, 6), 'what the server received'
call check pos('Content-Range: bytes 5-', head) > 0, 1
call CurlCleanup h
say 'ok'
exit 0

/* The whole body from its start, once. */
give:
  given = given + 1
  if given > 1 then return ''
  return body

/* Three bytes at a time. */
give3:
  piece = left(substr(body, given + 1), min(3, length(body) - given))
  given = given + length(piece)
  return piece
