/* Shows what a program run by lariat starts with: the interpreter, the package
   constants published before the first clause, and commands run by the shell. */
parse version interpreter
say 'Interpreter:' interpreter
say 'Directory separator:' !LARIAT.!DIRSEP ' Path separator:' !LARIAT.!PATHSEP
say 'Known-hosts status DEFER is' !LARIAT.!KHSTAT_DEFER
'echo "A command run by the shell, from" $(uname -s)'
say 'Its return code:' rc
exit 0
