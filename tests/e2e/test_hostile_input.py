"""Input that once went wrong silently: uploads from what is not a regular file, NUL
bytes in values that reach C interfaces, stem names that are no variable names, stem
counts, and the files that may hold secrets (their modes, and FIFOs nothing reads)."""

import hashlib
import os
import stat
import unittest

from harness import LariatTestCase, servers


def setUpModule():
    global INFO
    INFO = servers()


def rexx_list(cases, template):
    """One line of REXX per case, each saying its INTCODE."""
    return "".join(template % case + "; say curlerror.intcode\n" for case in cases)


class Uploads(LariatTestCase):
    PROGRAM = r"""
parse arg url, source
h = CurlInit()
call CurlSetopt h, 'URL', url
call CurlSetopt h, 'UPLOAD', 1
call CurlSetopt h, 'OUTSTEM', 'answer.'
if source = 'refused' then do
  call CurlSetopt h, 'INFILE', 'good.txt'
  call CurlSetopt h, 'INFILE', '.'
  say 'refused' curlerror.intcode
end
else call CurlSetopt h, 'INFILE', source
call CurlPerform h
say curlerror.intcode answer.1
"""

    def upload(self, source, stdin=b""):
        self.write("up.rexx", self.PROGRAM.replace("parse arg url, source", "parse arg url source"))
        code, out, err = self.lariat("up.rexx", INFO["http"]["url"] + "/upload/hostile?sha256=1", source,
                                     stdin=stdin)
        self.assertEqual(code, 0, out + err)
        return out

    def expect(self, out, data):
        self.assertTrue(out.endswith("0 stored %d bytes sha256 %s\n" % (len(data), hashlib.sha256(data).hexdigest())),
                        out)

    def test_what_is_not_a_regular_file_is_read_to_its_end(self):
        piped = b"through a pipe\n" * 5000
        with open("/proc/version", "rb") as f:
            proc = f.read()
        for source, stdin, data in [("/dev/stdin", piped, piped), ("/proc/version", b"", proc)]:
            with self.subTest(source=source):
                self.expect(self.upload(source, stdin), data)

    def test_a_regular_file_states_its_length_even_when_empty(self):
        """/proc files state the size 0 but have bytes: only a file that is empty is sent so."""
        with open("/proc/version", "rb") as f:
            proc = f.read()
        self.write("empty.txt", "")
        self.write("some.txt", "some bytes\n")
        program = ("parse arg url source\nh = CurlInit()\ncall CurlSetopt h, 'URL', url\n"
                   "call CurlSetopt h, 'UPLOAD', 1\ncall CurlSetopt h, 'INFILE', source\n"
                   "call CurlSetopt h, 'OUTFILE', 'echo.out'\ncall CurlPerform h\nsay curlerror.intcode\n")
        for source, data, header in [("empty.txt", b"", b"Content-Length: 0"),
                                     ("some.txt", b"some bytes\n", b"Content-Length: 11"),
                                     ("/proc/version", proc, b"Transfer-Encoding: chunked")]:
            with self.subTest(source=source):
                code, out, err = self.run_program(program, INFO["http"]["url"] + "/echo", source)
                self.assertEqual((code, out), (0, "0\n"), err)
                with open(self.path("echo.out"), "rb") as f:
                    head, body = f.read().split(b"\r\n\r\n", 1)
                self.assertIn(header, head.split(b"\r\n"))
                self.assertEqual(body, data)

    def test_a_refused_file_leaves_the_one_set_before(self):
        self.write("good.txt", "the good file\n")
        out = self.upload("refused")
        self.assertTrue(out.startswith("refused -6\n"), out)
        self.expect(out, b"the good file\n")


class NulBytes(LariatTestCase):
    # option, value (REXX), INTCODE
    OPTIONS = [
        ("URL", "'http://127.0.0.1/a'||'00'x||'b'", -3),
        ("USERPWD", "'user:pa'||'00'x||'ss'", -3),
        ("USERAGENT", "'agent'||'00'x", -3),
        ("WRITEFUNCTION", "'routine'||'00'x", -3),
        ("OUTFILE", "'name'||'00'x||'.safe'", -6),
        ("ERRFILE", "'log'||'00'x", -6),
        ("CAINFO", "'ca.pem'||'00'x", -6),
        ("OUTSTEM", "'x'||'00'x||'.'", -8),
        ("HTTPHEADER", "'lines.'", -8),
        ("TIMEOUT", "'1'||'00'x", -2),
        ("PROXYTYPE", "'HTTP'||'00'x", -3),
    ]

    def test_values_that_would_be_cut_are_refused(self):
        program = "h = CurlInit()\nlines.0 = 1; lines.1 = 'X-A: 1'||'00'x||'2'\nwrite 'ca.pem'\n"
        program = program.replace("write 'ca.pem'\n", "call charout 'ca.pem', 'x'; call charout 'ca.pem'\n")
        program += rexx_list([(o, v) for o, v, _ in self.OPTIONS], "call CurlSetopt h, '%s', %s")
        program += ("m = CurlMimeInit(h); p = CurlMimeAddpart(m)\n"
                    "call CurlMimeName p, 'na'||'00'x||'me'; say curlerror.intcode\n"
                    "call CurlMimeFiledata p, 'ca.pem'||'00'x; say curlerror.intcode\n"
                    "call CurlMimeEncoder p, 'base64'||'00'x; say curlerror.intcode\n"
                    "call CurlFormAdd h, 'FILE', 'f', 'text/plain', 'ca.pem'||'00'x; say curlerror.intcode\n"
                    "call CurlVariable 'DEBUGFILE', 'trace'||'00'x; say curlerror.intcode\n"
                    "say CurlEscape(h, 'a'||'00'x||'b')\n")
        code, out, err = self.run_program(program)
        self.assertEqual(code, 0, out + err)
        expected = [str(c) for _, _, c in self.OPTIONS] + ["-3", "-6", "-3", "-6", "-6", "a%00b"]
        self.assertEqual(out.split(), expected)
        self.assertFalse(os.path.exists(self.path("name")), "no file of the cut name")

    def test_bodies_keep_their_nul_bytes(self):
        program = ("parse arg url\nh = CurlInit()\nf.0 = 1; f.1 = 'a'||'00'x||'b'\n"
                   "call CurlSetopt h, 'URL', url\ncall CurlSetopt h, 'HTTPPOSTFIELDS', 'f.'\n"
                   "call CurlSetopt h, 'OUTSTEM', 'answer.'\ncall CurlPerform h\nsay curlerror.intcode answer.1\n")
        code, out, err = self.run_program(program, INFO["http"]["url"] + "/upload/nul?sha256=1")
        self.assertEqual((code, out), (0, "0 stored 3 bytes sha256 %s\n" % hashlib.sha256(b"a\0b").hexdigest()), err)


class StemNames(LariatTestCase):
    BAD = ["my body.", "a=b.", "x-y.", ".x.", "tab\t."]

    def test_names_that_are_no_variable_names_are_refused(self):
        program = "h = CurlInit()\n"
        for name in self.BAD:
            for call in ("call CurlSetopt h, 'OUTSTEM', '%s'", "call CurlSetopt h, 'HEADERSTEM', '%s'",
                         "call CurlSetopt h, 'HTTPHEADER', '%s'", "n = CurlGetinfo(h, 'COOKIELIST', '%s')",
                         "call CurlVariable 'ERROR', '%s'", "n = CurlMultiPerform('%s')"):
                program += (call % name) + "; say curlerror.intcode\n"
            program += "say CurlVariable('CONSTANTPREFIX', '%s') curlerror.intcode\n" % name.rstrip(".")
        program += "say CurlVariable('ERROR') CurlVariable('CONSTANTPREFIX')\n"
        code, out, err = self.run_program(program)
        self.assertEqual(code, 0, out + err)
        lines = out.splitlines()
        self.assertEqual(lines[:-1], (["-8"] * 6 + ["1 -8"]) * len(self.BAD))
        self.assertEqual(lines[-1], "CURLERROR. !LARIAT.!", "both prefixes as they were")

    def test_names_the_interpreter_takes_are_accepted(self):
        program = ("parse arg url\nh = CurlInit()\ncall CurlSetopt h, 'URL', url\n"
                   "call CurlSetopt h, 'OUTSTEM', 'page.2.'\ncall CurlSetopt h, 'HEADERSTEM', 'h$@#!?_.'\n"
                   "call CurlPerform h\nsay curlerror.intcode page.2.0 (h$@#!?_.0 > 0)\n")
        code, out, err = self.run_program(program, INFO["http"]["url"] + "/bytes?lines=3")
        self.assertEqual((code, out), (0, "0 3 1\n"), err)


class Counts(LariatTestCase):
    COUNTS = ["abc", "-1", "1.5", "4294967298", "2x", " 1"]

    def test_one_reader_refuses_every_count_that_is_no_whole_number(self):
        program = "h = CurlInit(); m = CurlMimeInit(h); p = CurlMimeAddpart(m)\n"
        for count in self.COUNTS:
            program += ("c = '%s'\n"
                        "hl.0 = c; hl.1 = 'X-A: 1'; call CurlSetopt h, 'HTTPHEADER', 'hl.'; a = curlerror.intcode\n"
                        "n.0 = c; n.1 = 'URL'; v.0 = c; v.1 = 'http://x/'; call CurlSetopt h, 'n.', 'v.'; "
                        "b = curlerror.intcode\n"
                        "call CurlMimeHeaders p, 'hl.'; d = curlerror.intcode\n"
                        "t.0 = c; t.1 = h; call CurlMultiPerform 't.'; e = curlerror.intcode\n"
                        "say a b d e\n") % count
        code, out, err = self.run_program(program)
        self.assertEqual(code, 0, out + err)
        self.assertEqual(out.splitlines(), ["-8 -10 -8 -8"] * len(self.COUNTS))


class PrivateFiles(LariatTestCase):
    def mode(self, name):
        return stat.S_IMODE(os.stat(self.path(name)).st_mode)

    def test_files_that_may_hold_secrets_are_the_owners_alone(self):
        self.write("kept.log", "")
        os.chmod(self.path("kept.log"), 0o644)
        program = ("parse arg url\nh = CurlInit()\ncall CurlSetopt h, 'URL', url'/cookies/set?a=1'\n"
                   "call CurlSetopt h, 'ERRFILE', 'new.log'\ncall CurlSetopt h, 'COOKIEJAR', 'jar.txt'\n"
                   "call CurlSetopt h, 'VERBOSE', 1\ncall CurlSetopt h, 'HEADERFILE', 'headers.txt'\n"
                   "call CurlSetopt h, 'OUTSTEM', 'b.'\ncall CurlPerform h\n"
                   "call CurlCleanup h\nh = CurlInit()\ncall CurlSetopt h, 'ERRFILE', 'kept.log'\n"
                   "call CurlCleanup h\ncall CurlVariable 'DEBUGFILE', 'variable.trace'\nsay curlerror.intcode\n")
        code, out, err = self.run_program(program, INFO["http"]["url"], switches=["-f", "switch.trace", "-v"])
        self.assertEqual((code, out), (0, "0\n"), err)
        for name, mode in [("new.log", 0o600), ("jar.txt", 0o600), ("headers.txt", 0o600), ("switch.trace", 0o600),
                           ("variable.trace", 0o600), ("kept.log", 0o644)]:
            with self.subTest(file=name):
                self.assertEqual(self.mode(name), mode)
        with open(self.path("jar.txt")) as f:
            self.assertIn("\ta\t1", f.read())

    def test_a_fifo_that_nothing_reads_is_refused_at_once(self):
        os.mkfifo(self.path("pipe"))
        program = ("h = CurlInit()\ncall CurlSetopt h, 'ERRFILE', 'pipe'\nsay curlerror.intcode\n"
                   "say CurlVariable('DEBUGFILE', 'pipe')\n")
        code, out, err = self.run_program(program)
        self.assertEqual((code, out.split()), (0, ["-6", "1"]), err)
        self.assertIn("Could not open trace file: pipe", err)

    def test_no_file_option_waits_for_the_other_end_of_a_fifo(self):
        """Nothing reads or writes the FIFO: a file to write is refused, one to read opens."""
        os.mkfifo(self.path("pipe"))
        cases = [("OUTFILE", "-6 LARIAT-06: Invalid filename: pipe: No such device or address"),
                 ("HEADERFILE", "-6 LARIAT-06: Invalid filename: pipe: No such device or address"),
                 ("ERRFILE", "-6 LARIAT-06: Invalid filename: pipe: No such device or address"),
                 ("INFILE", "0 "), ("CAINFO", "0 ")]
        program = "h = CurlInit()\n" + rexx_list([(o,) for o, _ in cases], "call CurlSetopt h, '%s', 'pipe'")
        program = program.replace("say curlerror.intcode", "say curlerror.intcode curlerror.interrm")
        code, out, err = self.run_program(program)
        self.assertEqual((code, out.splitlines()), (0, [answer for _, answer in cases]), err)


if __name__ == "__main__":
    unittest.main()
