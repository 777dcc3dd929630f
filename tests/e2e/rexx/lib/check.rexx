
/* check got, expected [, what [, line]]: stops the case with exit 1 and a message
   naming the line of the call (or the line given, for a helper that checks on its
   caller's behalf) when got is not exactly expected. Appended to every case by
   rexx_case.py, so the cases keep their own line numbers. */
check: procedure expose sigl
  parse arg got, expected, what, line
  if line \== '' then sigl = line
  if got \== expected then do
    say 'line' sigl what': expected "'expected'" but got "'got'"'
    exit 1
  end
  return
