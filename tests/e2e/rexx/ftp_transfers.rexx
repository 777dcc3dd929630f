/* FTP: a download into a stem, an upload from a file, a name listing and QUOTE commands. */
ftp = value('LARIAT_FTP',,'ENVIRONMENT')
root = value('LARIAT_FTP_ROOT',,'ENVIRONMENT')
crlf = '0d0a'x
dir = 'rexx-ftp-' || time('S') || random(99999)
h = CurlInit()
call CurlSetopt h, 'USERPWD', value('LARIAT_USER',,'ENVIRONMENT')':'value('LARIAT_PASSWORD',,'ENVIRONMENT')

call CurlSetopt h, 'URL', ftp'/hello.txt'
call CurlSetopt h, 'OUTSTEM', 'got.', crlf
call CurlPerform h
call check curlerror.curlcode got.0 got.1, '0 1 Hello from the loopback FTP server.'
call check CurlGetinfo(h, 'SIZE_DOWNLOAD'), '37.000000'

/* A directory made by a QUOTE command, then a file uploaded into it. */
q.0 = 1; q.1 = 'MKD' dir
call CurlSetopt h, 'QUOTE', 'q.'
call CurlSetopt h, 'NOBODY', 1
call CurlSetopt h, 'URL', ftp'/'
call CurlPerform h
call check curlerror.curlcode, 0
q.0 = 0
call CurlSetopt h, 'QUOTE', 'q.'
call CurlSetopt h, 'NOBODY', 0
data = xrange('00'x, 'ff'x) || 'end'
call charout 'up.bin', data
call stream 'up.bin', 'c', 'close'
call CurlSetopt h, 'URL', ftp'/'dir'/up.bin'
call CurlSetopt h, 'UPLOAD', 1
call CurlSetopt h, 'INFILE', 'up.bin'
call CurlPerform h
call check curlerror.curlcode CurlGetinfo(h, 'SIZE_UPLOAD'), '0 259.000000'
stored = root'/'dir'/up.bin'
call check charin(stored, 1, chars(stored)) == data, 1
call stream stored, 'c', 'close'

/* The names in the new directory. */
call CurlSetopt h, 'UPLOAD', 0
call CurlSetopt h, 'URL', ftp'/'dir'/'
call CurlSetopt h, 'DIRLISTONLY', 1
call CurlSetopt h, 'OUTSTEM', 'names.'
call CurlPerform h
call check curlerror.curlcode names.0 strip(names.1, 'T', '0d'x), '0 1 up.bin'

/* A failing command gives libcurl's error pair. */
q.0 = 1; q.1 = 'NOSUCHCOMMAND'
call CurlSetopt h, 'QUOTE', 'q.'
call CurlSetopt h, 'OUTSTEM', 'names.'
call CurlPerform h
call check curlerror.intcode curlerror.curlcode, '-1 21'
call CurlCleanup h
say 'ok'
exit 0
