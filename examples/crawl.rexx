/* Crawls a site: fetches its pages with at most 10 transfers at once, follows the links
   that stay below the start URL's directory, and fetches no page twice. Ten handles do
   all the work: each is set up again and added again as its transfer ends.
   Usage: lariat examples/crawl.rexx URL [MOST]   (MOST: pages at most, default 1000) */
parse arg start most .
if start = '' then do
  say 'Usage: lariat crawl.rexx URL [MOST]'
  exit 2
end
if most = '' then most = 1000
call CurlLoadFuncs

site = left(start, lastpos('/', start))   /* links outside it are not followed */
seen. = 0
todo.0 = 0; first = 1                     /* the URLs found and not yet fetched */
call found start
m = CurlMultiInit()
idle = ''
do i = 1 to 10
  h = CurlInit()
  call CurlSetopt h, 'FOLLOWLOCATION', 1
  call CurlSetopt h, 'CONNECTTIMEOUT', 10
  call CurlSetopt h, 'TIMEOUT', 60
  idle = idle h
end

fetched = 0; running = 0; pages = 0; failed = 0
do forever
  /* Every idle handle takes the next URL. */
  do while idle \= '' & first <= todo.0 & fetched < most
    parse var idle h idle
    url.h = todo.first; first = first + 1
    call CurlSetopt h, 'URL', url.h
    call CurlSetopt h, 'OUTSTEM', 'body.'h'.'
    call CurlMultiAdd m, h
    fetched = fetched + 1; running = running + 1
  end
  if running = 0 then leave
  call CurlMultiWait m, 'done.'
  do j = 1 to done.0
    h = done.j
    running = running - 1
    idle = idle h
    if done.j.code \= 0 then do
      say 'failed' url.h':' done.j.errm
      failed = failed + 1
      iterate
    end
    status = CurlGetinfo(h, 'RESPONSE_CODE')
    if status \= 200 then do
      say status url.h
      failed = failed + 1
      iterate
    end
    pages = pages + 1
    say status url.h
    call links h, CurlGetinfo(h, 'EFFECTIVE_URL')
  end
end
say 'Crawled' pages 'pages,' failed 'failed,' todo.0 - fetched 'not fetched'
do while idle \= ''
  parse var idle h idle
  call CurlCleanup h
end
call CurlMultiCleanup m
exit 0

/* The links of handle h's page, resolved against the page's own URL. */
links: procedure expose seen. todo. site body.
  parse arg h, base
  do i = 1 to value('body.'h'.0')
    line = value('body.'h'.'i)
    do while pos('href="', line) > 0
      parse var line 'href="' reference '"' line
      url = CurlUrlResolve(base, reference)
      if url \== '' then call found url
    end
  end
  return

/* A URL to fetch, unless it was seen or leaves the site; its fragment is no part of
   the page. */
found: procedure expose seen. todo. site
  parse arg url '#'
  if left(url, length(site)) \== site | seen.url then return
  seen.url = 1
  n = todo.0 + 1
  todo.n = url; todo.0 = n
  return
