/* Counts the lines of a body of any size without keeping it: libcurl hands each whole
   line to a routine as it arrives, so memory stays flat however long the body is.
   Usage: lariat examples/count_lines.rexx URL [WORD] */
parse arg url word
if url = '' then do
  say 'Usage: lariat count_lines.rexx URL [WORD]'
  exit 2
end
call CurlLoadFuncs

lines = 0; longest = 0; matching = 0
h = CurlInit()
call CurlSetopt h, 'URL', url
call CurlSetopt h, 'FOLLOWLOCATION', 'yes'
call CurlSetopt h, 'WRITEFUNCTION', 'oneline', '0a'x
call CurlPerform h
if curlerror.intcode \= 0 then do
  say 'Failed:' curlerror.intcode curlerror.errm
  exit 1
end
say lines 'lines, the longest' longest 'bytes'
if word \= '' then say matching 'lines hold' word
call CurlCleanup h
exit 0

/* One line of the body, without its line end, and the handle. */
oneline:
  lines = lines + 1
  longest = max(longest, length(arg(1)))
  if word \= '' then if pos(word, arg(1)) > 0 then matching = matching + 1
  return
