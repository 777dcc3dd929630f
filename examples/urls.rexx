/* Takes a URL apart and puts it together again with libcurl's own URL parser: changes
   its query to one made from a stem, resolves the links of a page against the page's
   URL, and requests the URL built.
   Usage: lariat urls.rexx URL
   Against a server that echoes the request (/echo), the request line shows the query. */
parse arg url .
if url = '' then do
  say 'Usage: lariat urls.rexx URL'
  exit 2
end
call CurlLoadFuncs
h = CurlInit()  /* for the request at the end; it also sets the error variables */

call CurlUrlParse url, 'u.'
call check 'Parsing' url
say 'Scheme' u.SCHEME', host' u.HOST', port' u.PORT', path' u.PATH
/* A part the URL does not have is left unset; one it has empty is empty. */
if symbol('u.QUERY') = 'LIT' then say 'No query'
else say 'Query "'u.QUERY'"'

/* name=value pairs, encoded as a form encodes them: blanks as "+", "&" and "=" escaped. */
form.1 = 'name=Ada Lovelace'
form.2 = 'note=1 + 1 = 2'
form.3 = 'topic=REXX & C'
form.0 = 3
u.QUERY = CurlUrlQuery('form.')
drop u.FRAGMENT
target = CurlUrlBuild('u.')
call check 'Building'
say 'Built' target

/* Links found in a page, resolved as a browser resolves them. */
page = 'http://example.org/docs/guide/intro.html?lang=en'
links = '../img/logo.png //cdn.example.net/site.css ?page=2 #usage chapter2.html /index.html http:next'
say 'Links of' page
do i = 1 to words(links)
  link = word(links, i)
  resolved = CurlUrlResolve(page, link)
  if curlerror.intcode = 0 then say '  'left(link, 28) resolved
  else say '  'left(link, 28) 'refused:' curlerror.interrm
end

call CurlSetopt h, 'URL', target
call CurlSetopt h, 'OUTSTEM', 'reply.', '0d0a'x
call CurlPerform h
call check 'The request'
say 'The server received:' reply.1
call CurlCleanup h
exit 0

check: procedure expose curlerror.
  if curlerror.intcode = 0 then return
  say arg(1) 'failed:' curlerror.interrm
  exit 1
