/* Downloads a URL into a file and draws its progress on standard error: the percent
   done and a bar of #, redrawn by a routine that libcurl calls as the body arrives.
   Usage: lariat examples/progress.rexx URL FILE */
parse arg url file
if file = '' then do
  say 'Usage: lariat progress.rexx URL FILE'
  exit 2
end
call CurlLoadFuncs

width = 40
stderr = '<stderr>'   /* Regina's name of standard error; 'STDERR' would be a file */
drawn = -1
h = CurlInit()
call CurlSetopt h, 'URL', url
call CurlSetopt h, 'FOLLOWLOCATION', 'yes'
call CurlSetopt h, 'OUTFILE', file
call CurlSetopt h, 'XFERINFOFUNCTION', 'progress'
call CurlPerform h
call charout stderr, '0a'x
if curlerror.intcode \= 0 then do
  say 'Failed:' curlerror.intcode curlerror.interrm curlerror.curlerrm
  exit 1
end
say 'Saved' CurlGetinfo(h, 'SIZE_DOWNLOAD_T') 'bytes to' file
call CurlCleanup h
exit 0

/* libcurl's progress numbers: bytes to download (0 while unknown), downloaded, to
   upload, uploaded, and the handle. Redraws the bar whenever the percent changes;
   returning 0 lets the transfer go on. */
progress:
  parse arg total, done
  if total = 0 then return 0
  percent = done * 100 % total
  if percent = drawn then return 0
  drawn = percent
  bar = copies('#', percent * width % 100)
  call charout stderr, '0d'x || right(percent, 3)'% [' || left(bar, width) || ']'
  return 0
