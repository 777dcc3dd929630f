/* Commands addressed to the default environment run through the shell; RC is their status. */
trace off
call check address(), 'Lariat'
'exit 7'
call check rc, 7
'true'
call check rc, 0
'sh -c "kill -15 $$"'
call check rc, 143
say 'ok'
exit 0
