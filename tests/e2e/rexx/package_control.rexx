/* CurlQueryFunction, CurlLoadFuncs and CurlDropFuncs under the host, which registers
   the whole function table before the program starts. */
names = 'CURLINIT CURLCLEANUP CURLSETOPT CURLRESET CURLPERFORM CURLGETINFO CURLFORMADD',
  'CURLFORMFREE CURLESCAPE CURLUNESCAPE CURLMIMEINIT CURLMIMEFREE CURLMIMEADDPART',
  'CURLMIMETYPE CURLMIMENAME CURLMIMEDATA CURLMIMEFILENAME CURLMIMEFILEDATA',
  'CURLMIMEHEADERS CURLMIMESUBPARTS CURLMIMEENCODER CURLVARIABLE CURLQUERYFUNCTION',
  'CURLDROPFUNCS CURLLOADFUNCS CURLMULTIPERFORM CURLUNSETOPT',
  'CURLMULTIINIT CURLMULTIADD CURLMULTIREMOVE CURLMULTIWAIT CURLMULTISETOPT CURLMULTICLEANUP',
  'CURLSHAREINIT CURLSHARESETOPT CURLSHARECLEANUP CURLDUPHANDLE',
  'CURLURLPARSE CURLURLGET CURLURLBUILD CURLURLRESOLVE CURLURLQUERY',
  'CURLJSONPARSE CURLJSONGET CURLJSONTYPE CURLJSONCOUNT CURLJSONKEYS CURLJSONNEW',
  'CURLJSONSET CURLJSONTEXT CURLJSONQUOTE CURLJSONFREE'
call check CurlQueryFunction('f.', 'A') f.0 listed('F.'), '0' words(names) names
call check CurlQueryFunction('reg.') reg.0 listed('REG.'), '0' words(names) names

/* Single names: each option, and names that match no row whatever the option. */
query.1 = "'curlinit'";          answer.1 = 0
query.2 = "'CurlLoadFuncs', 'R'"; answer.2 = 0
query.3 = "'curlinit', 'a'";     answer.3 = 0
query.4 = "'nosuch'";            answer.4 = 1
query.5 = "'nosuch', 'A'";       answer.5 = 1
query.6 = "'curlini', 'A'";      answer.6 = 1
query.7 = "'curlinitx', 'A'";    answer.7 = 1
query.8 = "'', 'A'";             answer.8 = 1
query.9 = "'curlinit', ''";      answer.9 = 0
query.0 = 9
do i = 1 to query.0
  interpret 'r = CurlQueryFunction('query.i')'
  call check r, answer.i, 'CurlQueryFunction('query.i')'
end
call check incorrect('CurlQueryFunction()'), 40
call check incorrect("CurlQueryFunction('x', 'A', 'y')"), 40
/* A wrong number of arguments clears the error still shown, and sets none. */
h = CurlInit()
call CurlSetopt h, 'NOSUCHOPTION', 1
call check curlerror.intcode, -3
signal on syntax name wrongcount
call CurlSetopt h, 'URL'
wrongcount:
signal off syntax
call check rc curlerror.intcode '['curlerror.interrm']', '40 0 []'
call CurlCleanup h

/* CurlLoadFuncs again: the package restarts (error prefix back to its default), the
   functions stay, the version variables appear. */
h = CurlInit()
call CurlVariable 'ERROR', 'OTHER.'
call check CurlLoadFuncs() CurlLoadFuncs('curl4') CurlVariable('ERROR'), '0 0 CURLERROR.'
call check datatype(!LARIAT.!VERSION_NUM, 'W') (!LARIAT.!VERSION \== '!LARIAT.!VERSION'), '1 1'
call check CurlEscape(h, 'a b'), 'a%20b'
call check incorrect("CurlLoadFuncs('a', 'b')"), 40

/* Without UNLOAD the package ends but its functions still work, on the same handles. */
call check CurlDropFuncs() CurlDropFuncs('UNLOADX') CurlDropFuncs(), '0 0 0'
call check CurlEscape(h, 'a b') CurlQueryFunction('curlinit') RxFuncQuery('CurlInit'), 'a%20b 0 0'
call check CurlLoadFuncs(), 0
call check CurlUnescape(h, 'a%20b') CurlCleanup(h), 'a b '

/* With UNLOAD (in any case) every function goes, CurlDropFuncs itself included: a call
   then runs as a command, or fails when the program says so. */
call check CurlDropFuncs('unload'), 0
call check RxFuncQuery('CurlInit') RxFuncQuery('CurlDropFuncs') RxFuncQuery('CurlLoadFuncs'), '1 1 1'
r = CurlInit()
call check '['r']' rc, '[] 127'
options NOEXT_COMMANDS_AS_FUNCS
call check incorrect('CurlInit()'), 43
say 'ok'
exit 0

/* The stem's elements 1 to stem.0, joined by blanks. */
listed: procedure expose f. reg.
  parse arg stem
  text = ''
  do i = 1 to value(stem'0')
    text = text value(stem || i)
  end
  return strip(text)

/* Evaluates a call; its REXX error number when it fails, else "accepted". */
incorrect: procedure
  signal on syntax name failed
  interpret 'r =' arg(1)
  return 'accepted'
failed:
  return rc
