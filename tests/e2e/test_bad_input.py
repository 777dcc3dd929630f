"""Bad input from REXX programs: every function with wrong argument counts, bogus, freed
and wrong-kind handles, huge arguments, arguments holding NUL bytes and unusable stem
names. Each call gives its error and the program goes on; nothing crashes."""

import unittest

from harness import LariatTestCase, function_rows

# The kind of handle each function takes first (none for the others); the argument counts
# are the package's own rows.
FIRST_ARGUMENT = {
    "CurlCleanup": "easy", "CurlSetopt": "easy", "CurlReset": "easy", "CurlPerform": "easy",
    "CurlGetinfo": "easy", "CurlFormAdd": "easy", "CurlFormFree": "easy", "CurlEscape": "easy",
    "CurlUnescape": "easy", "CurlMimeInit": "easy", "CurlMimeFree": "mime", "CurlMimeAddpart": "mime",
    "CurlMimeType": "part", "CurlMimeName": "part", "CurlMimeData": "part", "CurlMimeFilename": "part",
    "CurlMimeFiledata": "part", "CurlMimeHeaders": "part", "CurlMimeSubparts": "part", "CurlMimeEncoder": "part",
    "CurlMultiAdd": "multi", "CurlMultiRemove": "multi", "CurlMultiWait": "multi", "CurlMultiSetopt": "multi",
    "CurlMultiCleanup": "multi", "CurlShareSetopt": "share", "CurlShareCleanup": "share", "CurlDuphandle": "easy",
}
FUNCTIONS = {name: (low, high, FIRST_ARGUMENT.get(name)) for name, low, high in function_rows()}

# Arguments after the handle that make a well-formed call of each function.
SECOND_ARGUMENTS = {
    "CurlSetopt": ["'URL'", "'http://127.0.0.1:9/'"],
    "CurlGetinfo": ["'RESPONSE_CODE'"],
    "CurlFormAdd": ["'COPYCONTENTS'", "'f'", "'text/plain'", "'v'"],
    "CurlEscape": ["'a b'"],
    "CurlUnescape": ["'a%20b'"],
    "CurlMimeSubparts": ["''"],
    "CurlMimeHeaders": ["'hdr.'"],
    "CurlMimeEncoder": ["'base64'"],
    "CurlMultiPerform": ["'res.'"],
    "CurlMultiAdd": ["easy"],
    "CurlMultiRemove": ["easy"],
    "CurlMultiWait": ["'done.'"],
    "CurlMultiSetopt": ["'MAXCONNECTS'", "1"],
    "CurlShareSetopt": ["'SHARE'", "'DNS'"],
}

PROLOGUE = r"""
options NOEXT_COMMANDS_AS_FUNCS
big = copies('x', 1048576)
nul = 'a'||'00'x||'b'
longstem = copies('S', 10240)'.'
hdr.0 = 1; hdr.1 = 'X-A: 1'
easy = CurlInit()
freed = CurlInit(); call CurlCleanup freed
mime = CurlMimeInit(easy)
part = CurlMimeAddpart(mime)
freedmime = CurlMimeInit(easy); freedpart = CurlMimeAddpart(freedmime); call CurlMimeFree freedmime
multi = CurlMultiInit(); freedmulti = CurlMultiInit(); call CurlMultiCleanup freedmulti
share = CurlShareInit(); freedshare = CurlShareInit(); call CurlShareCleanup freedshare
"""

EPILOGUE = r"""
say 'END' CurlEscape(easy, 'still works')
exit 0

try: procedure expose curlerror. easy freed mime part freedmime freedpart multi freedmulti share freedshare big,
  nul longstem hdr.
  parse arg label, expression
  signal on syntax name try_failed
  interpret expression
  say label '|' 'returned' '|' curlerror.intcode
  return
try_failed:
  say label '|' 'syntax' rc '|' curlerror.intcode
  return
"""


def call_text(name, args):
    return "x = %s(%s)" % (name, ", ".join(args))


def cases():
    """(label, REXX statement, expected outcome, expected INTCODE or None for any)."""
    handles = {"easy": "easy", "mime": "mime", "part": "part", "multi": "multi", "share": "share"}
    wrong_kinds = {"easy": ["mime", "multi"], "mime": ["part"], "part": ["easy"], "multi": ["easy", "share"],
                   "share": ["multi"]}
    freed = {"easy": "freed", "mime": "freedmime", "part": "freedpart", "multi": "freedmulti", "share": "freedshare"}
    for name, (minimum, maximum, kind) in FUNCTIONS.items():
        if name in ("CurlDropFuncs", "CurlLoadFuncs"):
            # A well-formed call would end or restart the package for the cases after it.
            yield name + " too many", call_text(name, ["'a'", "'b'"]), "syntax 40", None
            continue
        good = ([handles[kind]] if kind else ["'DEBUG'"] if name == "CurlVariable" else ["'curlinit'"]
                if name == "CurlQueryFunction" else [])
        good += SECOND_ARGUMENTS.get(name, ["'text'"] if kind and maximum == 2 else [])
        good = good[:max(minimum, len(good))]
        if minimum > 0:
            yield name + " too few", call_text(name, good[:minimum - 1]), "syntax 40", None
        if maximum is not None:
            yield name + " too many", call_text(name, (good + ["'extra'"] * (maximum + 1))[:maximum + 1]), \
                "syntax 40", None
        if not kind:
            continue
        for label, bad in [("bogus", "'12345'"), ("text", "'abc'"), ("max", "'18446744073709551615'"),
                           ("digits30", "'123456789012345678901234567890'"), ("nul", "nul"), ("big", "big"),
                           ("freed", freed[kind])] + [("wrong kind " + other, other) for other in wrong_kinds[kind]]:
            yield "%s %s handle" % (name, label), call_text(name, [bad] + good[1:]), "returned", "-5"


class BadInput(LariatTestCase):
    def run_cases(self, table, prologue=PROLOGUE):
        lines = [prologue]
        for label, statement, _, _ in table:
            lines.append("call try %s, %s" % (rexx_quote(label), rexx_quote(statement)))
        code, out, err = self.run_program("\n".join(lines) + EPILOGUE)
        self.assertEqual(code, 0, err[-2000:])
        seen = {}
        for line in out.splitlines():
            parts = [p.strip() for p in line.split("|")]
            if len(parts) == 3:
                seen[parts[0]] = (parts[1], parts[2])
        self.assertIn("END still%20works", out)
        for label, _, outcome, intcode in table:
            with self.subTest(case=label):
                self.assertIn(label, seen, out[-2000:])
                got_outcome, got_code = seen[label]
                self.assertEqual(got_outcome, outcome)
                if intcode is not None:
                    self.assertEqual(got_code, intcode)

    def test_every_function(self):
        self.run_cases(list(cases()))

    def test_arguments_the_functions_must_refuse(self):
        table = [
            ("option 1 MiB", "call CurlSetopt easy, big, 'x'", "returned", "-3"),
            ("option with NUL", "call CurlSetopt easy, 'URL'nul, 'x'", "returned", "-3"),
            ("list not a stem", "call CurlSetopt easy, 'HTTPHEADER', 'hdr'", "returned", "-8"),
            ("list 10 KiB stem", "call CurlSetopt easy, 'HTTPHEADER', longstem", "returned", "-8"),
            ("outstem 10 KiB stem", "call CurlSetopt easy, 'OUTSTEM', longstem", "returned", "0"),
            ("info 1 MiB", "x = CurlGetinfo(easy, big)", "returned", "-3"),
            ("info list 10 KiB stem", "x = CurlGetinfo(easy, 'COOKIELIST', longstem)", "returned", "0"),
            ("info list no stem", "x = CurlGetinfo(easy, 'COOKIELIST', 'c')", "returned", "-8"),
            ("mime headers not a stem", "call CurlMimeHeaders part, 'hdr'", "returned", "-8"),
            ("mime headers 10 KiB stem", "call CurlMimeHeaders part, longstem", "returned", "-8"),
            ("form kind 1 MiB", "call CurlFormAdd easy, big, 'n', 't', 'v'", "returned", "-3"),
            ("form stems 10 KiB", "call CurlFormAdd easy, 'FILE', 'n', longstem, longstem", "returned", "-8"),
            ("variable 1 MiB", "x = CurlVariable(big)", "returned", "-9"),
            ("variable with NUL", "x = CurlVariable('DEBUG'nul)", "returned", "-9"),
            ("list into 10 KiB stem", "x = CurlVariable('LISTGETINFO', longstem)", "returned", "0"),
            ("error prefix 1000", "x = CurlVariable('ERROR', copies('E', 1000))", "returned", "0"),
            ("constant prefix 50", "x = CurlVariable('CONSTANTPREFIX', copies('C', 50))", "returned", "0"),
            ("query 10 KiB stem", "x = CurlQueryFunction(longstem, 'A')", "returned", "0"),
            ("query 1 MiB name", "x = CurlQueryFunction(big)", "returned", "0"),
            ("escape 1 MiB", "x = CurlEscape(easy, big)", "returned", "0"),
            ("unescape NUL", "x = CurlUnescape(easy, nul)", "returned", "0"),
            ("mime data 1 MiB", "call CurlMimeData part, big", "returned", "0"),
            ("setopt after all", "call CurlSetopt easy, 'URL', 'http://127.0.0.1:9/'", "returned", "0"),
        ]
        self.run_cases(table)


def rexx_quote(text):
    return "'" + text.replace("'", "''") + "'"


if __name__ == "__main__":
    unittest.main()
