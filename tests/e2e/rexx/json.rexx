/* JSON documents: what is accepted and how it reads back, what is refused and why,
   pointers, building, and every refusal leaving nothing made or changed. */
call CurlCleanup CurlInit()  /* sets the error variables */
q = '"'
nul = '00'x
deep = copies('[', 512) || copies(']', 512)

/* Accepted texts and their compact text: every kind of value, escapes, numbers as
   written, the last of a name that stands twice, a byte-order mark, whitespace. */
n = 0
n = n + 1; in.n = '{"a":1,"b":[true,false,null],"c":{"d":"e"}}'; out.n = in.n
n = n + 1; in.n = ' [ 1 , -0 , 0.5e-3 , 1E+2 , 1e400 , 123456789012345678901234567890 ] '
           out.n = '[1,-0,0.5e-3,1E+2,1e400,123456789012345678901234567890]'
n = n + 1; in.n = '"\u00e9\ud83d\ude00\n\t\"\\\/\u0000"'; out.n = q'é😀\n\t\"\\/\u0000'q
n = n + 1; in.n = '{"k":1,"j":2,"k":3}'; out.n = '{"j":2,"k":3}'
n = n + 1; in.n = 'efbbbf'x'{}'; out.n = '{}'
n = n + 1; in.n = '0d0a09'x || '"x"' || '0d0a'x; out.n = '"x"'
n = n + 1; in.n = 'null'; out.n = 'null'
n = n + 1; in.n = deep; out.n = deep
do i = 1 to n
  j = CurlJsonParse(in.i)
  call check curlerror.intcode, 0, 'accepted:' in.i
  call check CurlJsonText(j), out.i, 'text of' in.i
  call CurlJsonFree j
end

/* A long object with names that stand twice keeps the last of each, in its place. */
text = '{'
do i = 1 to 40
  text = text || '"k' || i // 25 || '":' || i || ','
end
j = CurlJsonParse(text || '"end":0}')
call check CurlJsonCount(j, '') CurlJsonGet(j, '/k1') CurlJsonGet(j, '/k15') CurlJsonGet(j, '/k16'), '26 26 40 16'
call CurlJsonKeys j, '', 'k.'
call check k.1 k.15 k.16 k.25 k.26, 'k16 k5 k6 k15 end'

/* Refused texts: the offset, line and column, and the reason. */
r = 0
r = r + 1; in.r = '[1,2,]';            why.r = 'offset 5 (line 1, column 6): not a value'
r = r + 1; in.r = '{"a":1,}';          why.r = 'offset 7 (line 1, column 8): a member without a name'
r = r + 1; in.r = '[1] 2';             why.r = 'offset 4 (line 1, column 5): bytes after the value'
r = r + 1; in.r = '[1]'nul;            why.r = 'offset 3 (line 1, column 4): a NUL byte'
r = r + 1; in.r = '["a'nul'b"]';       why.r = 'offset 3 (line 1, column 4): a NUL byte'
r = r + 1; in.r = nul'1';              why.r = 'offset 0 (line 1, column 1): a NUL byte'
r = r + 1; in.r = '{"a":'||'0a'x||' "\udc00"}'; why.r = 'offset 15 (line 2, column 10): a lone surrogate escape'
r = r + 1; in.r = '["\ud800x"]';       why.r = 'offset 2 (line 1, column 3): a surrogate escape that is not one of a pair'
r = r + 1; in.r = '["\ud800\u0041"]';  why.r = 'offset 2 (line 1, column 3): a surrogate escape that is not one of a pair'
r = r + 1; in.r = '"\x"';              why.r = 'offset 1 (line 1, column 2): an invalid escape or a control character in a string'
r = r + 1; in.r = '"a'||'09'x||'"';    why.r = 'offset 2 (line 1, column 3): an invalid escape or a control character in a string'
r = r + 1; in.r = '"\u12g4"';          why.r = 'offset 1 (line 1, column 2): a \u escape without four hexadecimal digits'
r = r + 1; in.r = '"'||'c3'x||'"';     why.r = 'offset 1 (line 1, column 2): bytes that are not UTF-8'
r = r + 1; in.r = '"'||'eda080'x||'"'; why.r = 'offset 1 (line 1, column 2): bytes that are not UTF-8'
r = r + 1; in.r = '"'||'c080'x||'"';   why.r = 'offset 1 (line 1, column 2): bytes that are not UTF-8'
r = r + 1; in.r = '"'||'f4908080'x||'"'; why.r = 'offset 1 (line 1, column 2): bytes that are not UTF-8'
r = r + 1; in.r = '{"a":[1,{"b":';     why.r = 'offset 13 (line 1, column 14): not a value'
r = r + 1; in.r = '"abc';              why.r = 'offset 4 (line 1, column 5): a string without its closing quotation mark'
r = r + 1; in.r = '';                  why.r = 'offset 0 (line 1, column 1): no value'
r = r + 1; in.r = '01';                why.r = 'offset 1 (line 1, column 2): bytes after the value'
r = r + 1; in.r = '-';                 why.r = 'offset 1 (line 1, column 2): not a value'
r = r + 1; in.r = '1.';                why.r = 'offset 2 (line 1, column 3): a number without digits after its decimal point'
r = r + 1; in.r = '1e+';               why.r = 'offset 3 (line 1, column 4): a number without digits in its exponent'
r = r + 1; in.r = '// c'||'0a'x||'1';  why.r = 'offset 0 (line 1, column 1): not a value'
r = r + 1; in.r = 'NaN';               why.r = 'offset 0 (line 1, column 1): not a value'
r = r + 1; in.r = "{'a':1}";           why.r = 'offset 1 (line 1, column 2): a member without a name'
r = r + 1; in.r = 'tru';               why.r = 'offset 3 (line 1, column 4): not a value'
r = r + 1; in.r = '['deep']';          why.r = 'offset 513 (line 1, column 514): nesting deeper than 512 levels'
before = CurlJsonNew()
do i = 1 to r
  call check CurlJsonParse(in.i), '', 'refused:' in.i
  call check curlerror.intcode curlerror.interrm, '-24 LARIAT-24: Not JSON:' why.i, 'refused:' in.i
end
/* No refused text took a handle: the next one made follows the last. */
after = CurlJsonNew()
call check after, before + 1, 'handles made'

/* The stem form: the lines of a reply joined with line feeds, and a refusal's line. */
lines.1 = '{"list": ['; lines.2 = '  "one",'; lines.3 = '  "two" ]}'; lines.0 = 3
j = CurlJsonParse('lines.', 'stem')
call check CurlJsonText(j), '{"list":["one","two"]}'
lines.2 = '  "one"'
call check CurlJsonParse('lines.', 'STEM') curlerror.interrm,,
  ' LARIAT-24: Not JSON: offset 21 (line 3, column 3): an element without a comma or "]" after it'
lines.0 = 4
call check CurlJsonParse('lines.', 'STEM') curlerror.intcode, ' -8', 'an element missing'
/* Elements longer than the room kept for a line, first and later. */
long.1 = '["' || copies('x', 200000) || '",'; long.2 = '"y",'; long.3 = '"' || copies('z', 300000) || '"]'; long.0 = 3
j = CurlJsonParse('long.', 'STEM')
call check length(CurlJsonGet(j, '/0')) CurlJsonGet(j, '/1') length(CurlJsonGet(j, '/2')), '200000 y 300000'
call check CurlJsonParse('lines', 'STEM') curlerror.intcode, ' -8', 'not a stem'
call check CurlJsonParse('lines.', 'LINES') curlerror.interrm, ' LARIAT-03: Invalid Option: LINES'
empty.0 = 0
call check CurlJsonParse('empty.', 'STEM') curlerror.interrm, ' LARIAT-24: Not JSON: offset 0 (line 1, column 1): no value'

/* The example document of RFC 6901, section 5, and its pointers. */
rfc = CurlJsonParse('{"foo": ["bar", "baz"], "": 0, "a/b": 1, "c%d": 2, "e^f": 3, "g|h": 4,',
  '"i\\j": 5, "k\"l": 6, " ": 7, "m~n": 8}')
call check CurlJsonGet(rfc, ''), '{"foo":["bar","baz"],"":0,"a/b":1,"c%d":2,"e^f":3,"g|h":4,"i\\j":5,"k\"l":6," ":7,"m~n":8}'
call check CurlJsonGet(rfc, '/foo'), '["bar","baz"]'
call check CurlJsonGet(rfc, '/foo/0'), 'bar'
pointers = '/ /a~1b /c%d /e^f /g|h /i\j /k"l /m~0n'
values = '0 1 2 3 4 5 6 8'
do i = 1 to words(pointers)
  call check CurlJsonGet(rfc, word(pointers, i)), word(values, i), word(pointers, i)
end
call check CurlJsonGet(rfc, '/ '), 7
call check CurlJsonType(rfc, '/foo') CurlJsonType(rfc, '/foo/1') CurlJsonType(rfc, '/') CurlJsonType(rfc, ''),,
  'ARRAY STRING NUMBER OBJECT'
/* Pointers that lead nowhere: "-", a leading zero, past the end, into a string. */
nowhere = '/foo/- /foo/01 /foo/2 /foo/0/x /nosuch /a/b /m~1n /foo/-1'
do i = 1 to words(nowhere)
  p = word(nowhere, i)
  call check CurlJsonType(rfc, p) curlerror.intcode, ' 0', p
  call check CurlJsonGet(rfc, p, 'default') curlerror.intcode, 'default 0', p
  call check CurlJsonGet(rfc, p) curlerror.interrm, ' LARIAT-25: No JSON value at:' p, p
end
/* Malformed pointers are refused, default or not. */
malformed = 'foo /a~ /a~2 ~0'
do i = 1 to words(malformed)
  p = word(malformed, i)
  call check CurlJsonGet(rfc, p, 'default') curlerror.intcode, ' -26', p
  call check CurlJsonType(rfc, p) curlerror.intcode, ' -26', p
end
call check curlerror.interrm, 'LARIAT-26: Invalid JSON pointer: ~0 (it does not begin with "/")'
call check CurlJsonCount(rfc, '') CurlJsonCount(rfc, '/foo'), '10 2'
call check CurlJsonCount(rfc, '/foo/0') curlerror.interrm,,
  ' LARIAT-26: Invalid JSON pointer: /foo/0 (not an object or array)'
call check CurlJsonCount(rfc, '/bar') curlerror.intcode, ' -25'
call CurlJsonKeys rfc, '', 'k.'
got = k.0
do i = 1 to k.0; got = got '<'k.i'>'; end
call check got, '10 <foo> <> <a/b> <c%d> <e^f> <g|h> <i\j> <k"l> < > <m~n>'
call check CurlJsonKeys(rfc, '/foo', 'k.') curlerror.intcode, ' -26'
call check CurlJsonKeys(rfc, '', 'k') curlerror.intcode, ' -8'
call check k.0, 10, 'keys after a refusal'

/* Values read back: strings unescaped to their bytes, literals, numbers as written. */
v = CurlJsonParse('{"s":"a\u0000b\u00e9","t":true,"f":false,"z":null,"e":"","n":-1.50E+03,"name\u0000x":1}')
call check c2x(CurlJsonGet(v, '/s')), '610062C3A9'
call check CurlJsonGet(v, '/t') CurlJsonGet(v, '/f') '['CurlJsonGet(v, '/z')']' '['CurlJsonGet(v, '/e')']',,
  '1 0 [] []'
call check CurlJsonGet(v, '/n') + 0, -1500
call check CurlJsonGet(v, '/n'), '-1.50E+03'
call CurlJsonKeys v, '', 'k.'
call check c2x(k.7), '6E616D650078', 'a name with a NUL byte'
call check CurlJsonGet(v, '/name'nul'x'), 1

/* Building: parents made, appends, replacement in place, every type. */
b = CurlJsonNew()
call CurlJsonSet b, '/user/name', 'Ada "A" Lovelace'
call CurlJsonSet b, '/user/langs/-', 'REXX'
call CurlJsonSet b, '/user/langs/-', 'C'
call CurlJsonSet b, '/user/langs/0', 'Rexx'
call CurlJsonSet b, '/user/langs/2', 'C++'
call CurlJsonSet b, '/list/0', 'x'
call CurlJsonSet b, '/n', '12345678901234567890.5', 'NUMBER'
call CurlJsonSet b, '/t', 'ignored', 'TRUE'
call CurlJsonSet b, '/f', , 'false'
call CurlJsonSet b, '/z', 'ignored', 'NULL'
call CurlJsonSet b, '/sub', '{"a":[1,{"b":null}]}', 'JSON'
call CurlJsonSet b, '/sub/a/1/c', 'é'||'0a'x||nul
call CurlJsonSet b, '/user/name', 'Ada'
call CurlJsonSet b, '/a~1b/~0', 1, 'NUMBER'
call CurlJsonSet b, '/grid/-/-', 1, 'NUMBER'
call check curlerror.intcode, 0, 'every set'
text = '{"user":{"name":"Ada","langs":["Rexx","C","C++"]},"list":{"0":"x"},"n":12345678901234567890.5,',
  || '"t":true,"f":false,"z":null,"sub":{"a":[1,{"b":null,"c":"é\n\u0000"}]},"a/b":{"~":1},"grid":[[1]]}'
call check CurlJsonText(b), text
/* Round trips: the text parses back to the same values and the same text. */
again = CurlJsonParse(CurlJsonText(b))
call check CurlJsonText(again), text
call check CurlJsonGet(again, '/sub/a/1/c'), 'é'||'0a'x||nul
call check CurlJsonText(CurlJsonParse(CurlJsonText(b, 'PRETTY'))), text
pretty = CurlJsonText(CurlJsonParse('{"a":[1,{}],"b":"c"}'), 'pretty')
call check pretty, '{'||'0a'x||'  "a": ['||'0a'x||'    1,'||'0a'x||'    {}'||'0a'x||'  ],'||'0a'x||'  "b": "c"'||'0a'x||'}'
call CurlJsonSet b, '', '[]', 'JSON'
call check CurlJsonText(b), '[]', 'the whole document replaced'
call CurlJsonSet b, '', 'text'
call check CurlJsonText(b), '"text"'

/* Parsed containers grow, and so do built ones, past every size they had. */
g = CurlJsonParse('{"a":[1,2,3],"o":{"x":1}}')
do i = 4 to 40
  call CurlJsonSet g, '/a/-', i, 'NUMBER'
  call CurlJsonSet g, '/o/m' || i, i, 'NUMBER'
end
call check CurlJsonCount(g, '/a') CurlJsonGet(g, '/a/2') CurlJsonGet(g, '/a/39'), '40 3 40'
call check CurlJsonCount(g, '/o') CurlJsonGet(g, '/o/x') CurlJsonGet(g, '/o/m40'), '38 1 40'
call check CurlJsonText(CurlJsonParse(CurlJsonText(g))), CurlJsonText(g)

/* Refused sets: the error, and the document as it was. */
s = CurlJsonParse('{"s":"x","a":[1],"o":{}}')
shown = CurlJsonText(s)
r = 0
r = r + 1; p.r = '/s/x';     val.r = 1;         type.r = 'STRING'; err.r = 'LARIAT-26: Invalid JSON pointer: /s/x (a parent that is not an object or array)'
r = r + 1; p.r = '/s/x/y/-'; val.r = 1;         type.r = 'STRING'; err.r = 'LARIAT-26: Invalid JSON pointer: /s/x/y/- (a parent that is not an object or array)'
r = r + 1; p.r = '/a/5';     val.r = 1;         type.r = 'STRING'; err.r = 'LARIAT-26: Invalid JSON pointer: /a/5 (no such element of an array)'
r = r + 1; p.r = '/a/x/y';   val.r = 1;         type.r = 'STRING'; err.r = 'LARIAT-26: Invalid JSON pointer: /a/x/y (no such element of an array)'
r = r + 1; p.r = 'o';        val.r = 1;         type.r = 'STRING'; err.r = 'LARIAT-26: Invalid JSON pointer: o (it does not begin with "/")'
r = r + 1; p.r = '/o/~2';    val.r = 1;         type.r = 'STRING'; err.r = 'LARIAT-26: Invalid JSON pointer: /o/~2 (a "~" not followed by 0 or 1)'
r = r + 1; p.r = '/o/'||'ff'x; val.r = 1;       type.r = 'STRING'; err.r = 'LARIAT-26: Invalid JSON pointer: /o/'||'ff'x||' (a name that is not UTF-8)'
r = r + 1; p.r = '/o/n';     val.r = '1.';      type.r = 'NUMBER'; err.r = 'LARIAT-24: Not JSON: offset 0 (line 1, column 1): not one JSON number'
r = r + 1; p.r = '/o/n';     val.r = ' 1';      type.r = 'NUMBER'; err.r = 'LARIAT-24: Not JSON: offset 0 (line 1, column 1): not one JSON number'
r = r + 1; p.r = '/o/n';     val.r = 'a'||'e9'x; type.r = 'STRING'; err.r = 'LARIAT-24: Not JSON: offset 1 (line 1, column 2): bytes that are not UTF-8'
r = r + 1; p.r = '/o/n';     val.r = '[1,]';    type.r = 'JSON';   err.r = 'LARIAT-24: Not JSON: offset 3 (line 1, column 4): not a value'
r = r + 1; p.r = '/o/n';     val.r = 1;         type.r = 'TEXT';   err.r = 'LARIAT-03: Invalid Option: TEXT'
do i = 1 to r
  call check CurlJsonSet(s, p.i, val.i, type.i) curlerror.interrm, ' 'err.i, 'set' p.i
  call check CurlJsonText(s), shown, 'unchanged by' p.i
end
call check CurlJsonSet(s, copies('/o', 513), 1) curlerror.intcode, ' -26', 'deeper than 512 levels'
call CurlJsonSet s, copies('/o', 511), 1
call check CurlJsonGet(s, copies('/o', 511)) curlerror.intcode, '1 0', '512 levels'
call CurlJsonSet s, '/o', '{}', 'JSON'
call check CurlJsonText(s), shown

/* Quoting, New's types, handles of the wrong kind and dead ones. */
call check CurlJsonQuote('say "hi"\'||'0a09'x||nul||'é'), '"say \"hi\"\\\n\t\u0000é"'
call check CurlJsonQuote(''), '""'
call check CurlJsonQuote('a'||'c3'x) curlerror.interrm, ' LARIAT-24: Not JSON: offset 1 (line 1, column 2): bytes that are not UTF-8'
call check CurlJsonText(CurlJsonNew('array')) CurlJsonText(CurlJsonNew('OBJECT')), '[] {}'
call check CurlJsonNew('list') curlerror.interrm, ' LARIAT-03: Invalid Option: list'
call check CurlJsonText(s, 'UGLY') curlerror.interrm, ' LARIAT-03: Invalid Option: UGLY'
h = CurlInit()
call check CurlJsonGet(h, '') curlerror.intcode, ' -5', 'a transfer handle'
call CurlCleanup h
call CurlJsonFree s
call check CurlJsonText(s) curlerror.intcode, ' -5', 'a freed document'
call check CurlJsonFree(s) curlerror.intcode, ' -5', 'freed twice'
call check CurlJsonCount('', '') curlerror.intcode, ' -5', 'the empty handle'
call check CurlJsonSet('x', '', 1) curlerror.intcode, ' -5', 'no number'
/* CurlDropFuncs ends the documents left; the functions go on working. */
left = CurlJsonNew()
call CurlDropFuncs
call check CurlJsonText(left) curlerror.intcode, ' -5', 'a document left at CurlDropFuncs'
call CurlLoadFuncs
call check CurlJsonText(CurlJsonNew()), '{}'
say 'ok'
exit 0
