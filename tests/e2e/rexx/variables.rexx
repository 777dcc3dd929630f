/* CurlVariable: every variable read and set, with each of its result texts. */
call CurlLoadFuncs
curlversion = !LARIAT.!VERSION
curlerror.intcode = 0
debugerror = 'ERROR: Invalid DEBUG value. Cannot set variable; DEBUG'

/* Each row: the call's arguments, its result, and the error variables after it. */
row.1  = "'DEBUG'";                 want.1  = '0 | 0'
row.2  = "'debug', 6";              want.2  = '0 | 0'
row.3  = "'Debug'";                 want.3  = '6 | 0'
row.4  = "'DEBUG', -1";             want.4  = debugerror '| 0'
row.5  = "'DEBUG', 1.5";            want.5  = debugerror '| 0'
row.6  = "'DEBUG'";                 want.6  = '6 | 0'
row.7  = "'DEBUG', 0";              want.7  = '0 | 0'
row.8  = "'DEBUGFILE'";             want.8  = 'stderr | 0'
row.9  = "'DEBUGFILE', 'trace.log'"; want.9  = '0 | 0'
row.10 = "'debugfile'";             want.10 = 'trace.log | 0'
row.11 = "'DEBUGFILE', 'nodir/x.log'"; want.11 = '1 | 0'
row.12 = "'DEBUGFILE'";             want.12 = 'stderr | 0'
row.13 = "'ERROR'";                 want.13 = 'CURLERROR. | 0'
row.14 = "'VERSION', 'x'";          want.14 = 'ERROR: Cannot set variable; VERSION | 0'
row.15 = "'CONSTANTPREFIX'";        want.15 = '!LARIAT.! | 0'
row.16 = "'DEBUGS'";                want.16 = ' | -9 LARIAT-09: Invalid variable: DEBUGS'
row.17 = "'DEB', 1";                want.17 = ' | -9 LARIAT-09: Invalid variable: DEB'
row.18 = "'', 'x'";                 want.18 = ' | -9 LARIAT-09: Invalid variable: '
row.19 = ", 'x'";                   want.19 = ' | -9 LARIAT-09: Invalid variable: '
row.20 = "'LISTSETOPT', 'opts'";    want.20 = '0 | -8 LARIAT-08: Expecting a stem as parameter'
row.21 = "'LISTGETINFO', ''";       want.21 = '0 | -8 LARIAT-08: Expecting a stem as parameter'
row.0 = 21
do i = 1 to row.0
  interpret 'r = CurlVariable('row.i')'
  got = r '|' curlerror.intcode
  if curlerror.intcode \= 0 then got = got curlerror.interrm
  call check got, want.i, 'CurlVariable('row.i')'
end
call check stream('trace.log', 'C', 'QUERY EXISTS') \== '', 1

parse value CurlVariable('VERSION') with v.name v.release v.day v.month v.year v.libcurl
call check v.name v.release v.day v.month v.year, 'lariat' value('LARIAT_VERSION',,'ENVIRONMENT')
call check abbrev(v.libcurl, 'libcurl/'curlversion), 1

/* Listings: as one text ending in a blank, and into a stem under the constant prefix. */
text = CurlVariable('LISTSETOPT')
call check right(text, 1) (wordpos('ENCODING:ACCEPTENCODING', text) > 0) (wordpos('URL', text) > 0), '  1 1'
call check CurlVariable('LISTGETINFO', 'info.'), 0
info = CurlVariable('LISTGETINFO')
call check !LARIAT.!INFO.0 !LARIAT.!INFO.1, words(info) 'APPCONNECT_TIME'
/* The 43 described names first, then those added since. */
call check word(info, 43) word(info, 44), 'TOTAL_TIME SIZE_DOWNLOAD_T'
call check CurlVariable('LISTSETOPT', 'opts.') !LARIAT.!OPTS.0, '0' words(text)

/* A new error prefix names the error variables from the next error on. */
call check CurlVariable('ERROR', 'MYERR.'), ''
call CurlVariable 'NOSUCH'
call check myerr.intcode '/' myerr.interrm, '-9 / LARIAT-09: Invalid variable: NOSUCH'
h = CurlInit()
call CurlSetopt h, 'TIMEOUT', -5
call check myerr.intcode myerr.curlcode myerr.curlerrm, '-1 43 BAD_FUNCTION_ARGUMENT'
call check symbol('CURLERROR.CURLCODE'), 'LIT'
call CurlCleanup h
call check CurlVariable('ERROR'), 'MYERR.'
/* A prefix longer than the record holds is refused and the old one stays. */
call check CurlVariable('ERROR', copies('x', 351)) CurlVariable('ERROR'), ' MYERR.'
call check CurlVariable('ERROR', copies('y', 350) ) length(CurlVariable('ERROR')), ' 350'
call CurlVariable 'ERROR', 'CURLERROR.'

/* A new constant prefix moves the constants and version variables; the old constants go. */
call check CurlVariable('CONSTANTPREFIX', 'K.'), 0
call check K.DIRSEP K.PATHSEP K.KHMATCH_MISSING K.VERSION, '/ : 2' curlversion
call check symbol('!LARIAT.!DIRSEP') symbol('!LARIAT.!PATHSEP'), 'LIT LIT'
call check CurlVariable('CONSTANTPREFIX'), 'K.'
call check CurlVariable('CONSTANTPREFIX', copies('P', 50)) CurlVariable('CONSTANTPREFIX') K.DIRSEP, '1 K. /'
call check CurlVariable('CONSTANTPREFIX', copies('Q', 49)) symbol(copies('Q', 49)'DIRSEP'), '0 VAR'
say 'ok'
exit 0
