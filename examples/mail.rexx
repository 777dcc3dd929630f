/* Sends a mail over SMTP whose body is a MIME message: a text part and an attachment.
   Usage: lariat mail.rexx URL FROM TO [SUBJECT]
   URL is the mail server, e.g. smtp://host:port; FROM and TO are mail addresses. */
parse arg url from to subject
if url = '' | to = '' then do
  say 'Usage: lariat mail.rexx URL FROM TO [SUBJECT]'
  exit 2
end
if subject = '' then subject = 'A message from lariat'
call CurlLoadFuncs

h = CurlInit()
call CurlSetopt h, 'URL', url
call CurlSetopt h, 'MAILFROM', '<'from'>'
rcpt.1 = '<'to'>'
rcpt.0 = 1
call CurlSetopt h, 'MAILRCPT', 'rcpt.'    /* the envelope's recipients */
head.1 = 'From: Lariat Example <'from'>'
head.2 = 'To: <'to'>'
head.3 = 'Subject:' subject
head.0 = 3
call CurlSetopt h, 'HTTPHEADER', 'head.'  /* the message's own header lines */

mime = CurlMimeInit(h)
part = CurlMimeAddpart(mime)
call CurlMimeData part, 'Hello,' || '0d0a'x || 'this mail was sent by a REXX program.' || '0d0a'x
call CurlMimeType part, 'text/plain; charset=us-ascii'
part = CurlMimeAddpart(mime)
call CurlMimeData part, 'name,count' || '0d0a'x || 'oatmeal,12' || '0d0a'x
call CurlMimeType part, 'text/csv'
call CurlMimeFilename part, 'cookies.csv'
call CurlMimeEncoder part, 'base64'
call check 'Building the message'
call CurlSetopt h, 'MIMEPOST', mime
call CurlPerform h
call check 'Sending'
say 'Sent "'subject'" to' to
call CurlCleanup h
call CurlMimeFree mime
exit 0

check: procedure expose curlerror.
  if curlerror.intcode = 0 then return
  say arg(1) 'failed:' curlerror.interrm '('curlerror.curlcode curlerror.curlerrm')'
  exit 1
