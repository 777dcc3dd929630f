/* FTP: lists a directory, downloads a file into a stem and uploads a file.
   Usage: lariat ftp.rexx URL [USER:PASSWORD]
   URL names the directory, e.g. ftp://host:port/ (ending in "/"). The program downloads
   hello.txt from it and uploads a copy of itself as lariat-example.txt. */
parse arg url userpwd .
if url = '' then do
  say 'Usage: lariat ftp.rexx URL [USER:PASSWORD]'
  exit 2
end
if right(url, 1) \= '/' then url = url'/'
call CurlLoadFuncs

h = CurlInit()
if userpwd \= '' then call CurlSetopt h, 'USERPWD', userpwd  /* else anonymous */

/* Listing: names only. */
call CurlSetopt h, 'URL', url
call CurlSetopt h, 'DIRLISTONLY', 'yes'
call CurlSetopt h, 'OUTSTEM', 'names.'   /* split at line feeds */
call CurlPerform h
call check 'The listing'
say 'Directory' url 'holds' names.0 'names:'
do i = 1 to names.0
  say '  'strip(names.i, 'T', '0d'x)      /* servers may end lines with CR LF */
end
call CurlSetopt h, 'DIRLISTONLY', 'no'

/* Download into a stem, one element per line. */
call CurlSetopt h, 'URL', url'hello.txt'
call CurlSetopt h, 'OUTSTEM', 'lines.'
call CurlPerform h
call check 'The download'
say 'hello.txt:' strip(lines.1, 'T', '0d'x)

/* Upload: the file's contents go to the server under a new name. */
parse source . . me
call CurlSetopt h, 'URL', url'lariat-example.txt'
call CurlSetopt h, 'UPLOAD', 'yes'
call CurlSetopt h, 'INFILE', me           /* closed again after the transfer */
call CurlPerform h
call check 'The upload'
say 'Uploaded' format(CurlGetinfo(h, 'SIZE_UPLOAD'), , 0) 'bytes as lariat-example.txt'
call CurlCleanup h
exit 0

check: procedure expose curlerror.
  if curlerror.intcode = 0 then return
  say arg(1) 'failed:' curlerror.interrm '('curlerror.curlcode curlerror.curlerrm')'
  exit 1
