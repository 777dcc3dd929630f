/* Fetches several URLs at once and reports each one's status and size.
   Usage: lariat examples/parallel.rexx URL [URL ...] */
parse arg urls
if urls = '' then do
  say 'Usage: lariat parallel.rexx URL [URL ...]'
  exit 2
end
call CurlLoadFuncs

h.0 = words(urls)
do i = 1 to h.0
  h.i = CurlInit()
  call CurlSetopt h.i, 'URL', word(urls, i)
  call CurlSetopt h.i, 'FOLLOWLOCATION', 'yes'
  call CurlSetopt h.i, 'CONNECTTIMEOUT', 10
  call CurlSetopt h.i, 'TIMEOUT', 60
  call CurlSetopt h.i, 'OUTSTEM', 'page'i'.'
end

call time 'R'
failed = CurlMultiPerform('h.', 'result.')
say h.0 'transfers in' format(time('E'), , 2) 'seconds,' failed 'failed'
do i = 1 to h.0
  if result.i = 0 then
    say i': status' CurlGetinfo(h.i, 'RESPONSE_CODE') || ',' value('page'i'.0') 'lines from' word(urls, i)
  else
    say i': failed (' || result.i result.i.errm || ') for' word(urls, i)
  call CurlCleanup h.i
end
exit (failed > 0)
