/* Runs through the bridge: the exit has set INITVAR, SHUNTFN works on the
   variables and calls TWICE back, commands go to SHUNTENV. */
parse arg word
greeting = 'hello'
doomed = 'x'
say 'initvar='initvar
say 'fn='shuntfn(word)
say 'fromc='fromc
say 'doomed='symbol('DOOMED')
'abcdef'
say 'rc='rc
return 'done'

twice:
  return arg(1) * 2
