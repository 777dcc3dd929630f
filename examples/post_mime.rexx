/* Posts a multipart body built with the MIME functions: a text field, a file sent under
   a name of our choosing, and a part with a header of its own.
   Usage: lariat post_mime.rexx URL [FILE]
   Without FILE the program sends its own source. */
parse arg url file .
if url = '' then do
  say 'Usage: lariat post_mime.rexx URL [FILE]'
  exit 2
end
if file = '' then parse source . . file
call CurlLoadFuncs

h = CurlInit()
mime = CurlMimeInit(h)

part = CurlMimeAddpart(mime)
call CurlMimeName part, 'comment'
call CurlMimeData part, 'Sent by lariat'

part = CurlMimeAddpart(mime)
call CurlMimeName part, 'upload'
call CurlMimeFiledata part, file          /* read when the transfer runs */
call CurlMimeFilename part, 'example.rexx'
call CurlMimeType part, 'text/plain'

part = CurlMimeAddpart(mime)
call CurlMimeName part, 'tagged'
call CurlMimeData part, 'with a header'
hdr.1 = 'X-Example: mime part header'
hdr.0 = 1
call CurlMimeHeaders part, 'hdr.'
call check 'Building the body'

call CurlSetopt h, 'URL', url
call CurlSetopt h, 'MIMEPOST', mime
call CurlSetopt h, 'OUTSTEM', 'reply.', '0d0a'x
call CurlPerform h
call check 'The post'

say 'Status' CurlGetinfo(h, 'RESPONSE_CODE')', sent' format(CurlGetinfo(h, 'SIZE_UPLOAD'), , 0) 'bytes'
do i = 1 to reply.0
  say reply.i
end
call CurlCleanup h
call CurlMimeFree mime                    /* once no transfer uses it any more */
exit 0

check: procedure expose curlerror.
  if curlerror.intcode = 0 then return
  say arg(1) 'failed:' curlerror.interrm '('curlerror.curlcode curlerror.curlerrm')'
  exit 1
