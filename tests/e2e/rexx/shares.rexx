/* Share handles: cookies and the DNS cache shared between transfer handles. */
http = value('LARIAT_HTTP',,'ENVIRONMENT')
port = substr(http, lastpos(':', http) + 1)
s = CurlShareInit()
call CurlShareSetopt s, 'SHARE', 'COOKIE'
call check curlerror.intcode datatype(s, 'W'), '0 1'

/* A login sets a cookie; ten handles of the share send it, run at once and one after
   another; a handle outside the share does not. */
login = CurlInit()
call CurlSetopt login, 'SHARE', s
call CurlSetopt login, 'URL', http'/cookies/set?session=abc'
call CurlSetopt login, 'OUTSTEM', 'answer.'
call CurlPerform login
call check curlerror.intcode answer.1, '0 session=abc'
h.0 = 10
do i = 1 to h.0
  h.i = CurlInit()
  call CurlSetopt h.i, 'SHARE', s
  call CurlSetopt h.i, 'URL', http'/cookies'
  call CurlSetopt h.i, 'OUTSTEM', 'page'i'.'
end
call check CurlMultiPerform('h.') curlerror.intcode, '0 0'
call check sent(), 10, 'at once'
m = CurlMultiInit()
do i = 1 to h.0
  call CurlSetopt h.i, 'OUTSTEM', 'page'i'.'
  call CurlMultiAdd m, h.i
end
ended = 0
do 100 while ended < h.0
  ended = ended + CurlMultiWait(m, 'done.')
end
call check sent(), 10, 'in a multi handle'
do i = 1 to h.0
  call CurlSetopt h.i, 'OUTSTEM', 'page'i'.'
  call CurlPerform h.i
end
call check sent(), 10, 'one after another'
/* A cookie that any handle of the share receives, the others send. */
call CurlSetopt h.10, 'URL', http'/cookies/set?more=1'
call CurlSetopt h.10, 'OUTSTEM', 'more.'
call CurlPerform h.10
call CurlSetopt h.1, 'OUTSTEM', 'page1.'
call CurlSetopt h.1, 'URL', http'/cookies'
call CurlPerform h.1
call check sort(page1.1), 'more=1 session=abc'
outside = CurlInit()
call CurlSetopt outside, 'URL', http'/cookies'
call CurlSetopt outside, 'OUTSTEM', 'outside.'
call CurlPerform outside
call check outside.0, 0, 'outside the share'

/* A handle that leaves the share keeps no cookies of it. */
call CurlSetopt h.1, 'SHARE', ''
call CurlSetopt h.1, 'OUTSTEM', 'left.'
call CurlPerform h.1
call check curlerror.intcode left.0, '0 0'

/* A share of DNS: a name that one handle resolves with RESOLVE, another uses. */
d = CurlShareInit()
call CurlShareSetopt d, 'CURLSHOPT_SHARE', 'curl_lock_data_dns'
a = CurlInit()
b = CurlInit()
name = 'lariat-share.test'
r.0 = 1; r.1 = name':'port':127.0.0.1'
call CurlSetopt a, 'RESOLVE', 'r.'
call CurlSetopt a, 'SHARE', d
call CurlSetopt b, 'SHARE', d
call CurlSetopt a, 'URL', 'http://'name':'port'/bytes'
call CurlSetopt b, 'URL', 'http://'name':'port'/bytes?lines=2'
call CurlSetopt a, 'OUTSTEM', 'byname.'
call CurlPerform a
call check curlerror.intcode byname.0, '0 1'
call CurlSetopt b, 'OUTSTEM', 'shared.'
call CurlPerform b
call check curlerror.intcode shared.0 shared.2, 0 2 byname.1

/* Bad input, and a share in use. */
mime = CurlMimeInit(a)
bad.1 = 'CurlShareSetopt(s, "LOCK", "COOKIE")';     code.1 = -3
bad.2 = 'CurlShareSetopt(s, "SHARE", "CAKE")';      code.2 = -3
bad.3 = 'CurlShareSetopt(a, "SHARE", "DNS")';       code.3 = -5
bad.4 = 'CurlShareSetopt(m, "SHARE", "DNS")';       code.4 = -5
bad.5 = 'CurlShareCleanup(mime)';                   code.5 = -5
bad.6 = 'CurlSetopt(a, "SHARE", m)';                code.6 = -5
bad.7 = 'CurlSetopt(a, "SHARE", "x")';              code.7 = -5
bad.8 = 'CurlMultiAdd(s, a)';                       code.8 = -5
bad.0 = 8
do i = 1 to bad.0
  interpret 'x =' bad.i
  call check curlerror.intcode, code.i, bad.i
end
call CurlShareCleanup d
call check curlerror.intcode curlerror.curlcode curlerror.curlerrm, '-1 2 CURLSHE_IN_USE'
call CurlShareSetopt d, 'SHARE', 'COOKIE'
call check curlerror.intcode curlerror.curlerrm, '-1 CURLSHE_IN_USE', 'changed while in use'
p = CurlShareInit()
call CurlShareSetopt p, 'UNSHARE', 'PSL'
call check curlerror.intcode curlerror.curlcode curlerror.curlerrm, '-1 1 CURLSHE_BAD_OPTION'
call CurlShareCleanup p
call CurlCleanup a
call CurlUnsetopt b, 'SHARE'
call CurlShareCleanup d
call check curlerror.intcode, 0
call CurlShareCleanup d
call check curlerror.intcode, -5, 'ended'

do i = 1 to h.0; call CurlCleanup h.i; end
call CurlCleanup login
call CurlMultiCleanup m
call CurlShareCleanup s
call check curlerror.intcode, 0
say 'ok'
exit 0

/* How many of the ten pages show the login's cookie. */
sent:
  n = 0
  do i = 1 to h.0
    n = n + (value('page'i'.0') = 1 & value('page'i'.1') == 'session=abc')
  end
  return n

/* The cookies of a Cookie header, by name. */
sort:
  parse arg list
  list = translate(list, ' ', ';')
  sorted = ''
  do while list \= ''
    low = word(list, 1)
    do w = 2 to words(list)
      if word(list, w) << low then low = word(list, w)
    end
    sorted = sorted low
    list = delword(list, wordpos(low, list), 1)
  end
  return strip(sorted)
