"""Data that cannot be written is never reported as written: OUTFILE and HEADERFILE to
/dev/full and past the process's file-size limit (how a full file system looks to the
program), whether the failure shows while writing or only when the file is flushed and
closed; and lariat's copy of a program read from standard input (-i)."""

import os
import resource
import signal
import subprocess
import unittest

from harness import LARIAT, TIMEOUT, LariatTestCase, clean_environment, servers


def setUpModule():
    global INFO
    INFO = servers()


def file_limit(limit):
    """A child's set-up: files may not grow past limit bytes; the write fails (EFBIG)
    instead of the signal ending the process."""
    def apply():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return apply


PROGRAM = r"""
parse arg url option file
h = CurlInit()
call CurlSetopt h, 'URL', url
call CurlSetopt h, option, file
if option = 'HEADERFILE' then call CurlSetopt h, 'OUTSTEM', 'body.'
call CurlPerform h
say curlerror.intcode curlerror.curlcode
say curlerror.curlerrm
/* the handle works again: the next transfer into a stem succeeds */
call CurlSetopt h, 'OUTSTEM', 'again.'
call CurlPerform h
say curlerror.intcode again.0
"""


class WriteFailures(LariatTestCase):
    def run_limited(self, args, limit=None, stdin=b""):
        done = subprocess.run([LARIAT, *args], input=stdin, capture_output=True, timeout=TIMEOUT, cwd=self.dir,
                              env=clean_environment(), preexec_fn=file_limit(limit) if limit else None)
        return done.returncode, done.stdout.decode("latin-1"), done.stderr.decode("latin-1")

    def test_transfer_files_that_cannot_be_written(self):
        self.write("prog.rexx", PROGRAM)
        http = INFO["http"]["url"]
        limit_file = os.path.join(self.dir, "limited.out")
        # option, body size, file, file-size limit, the reason libcurl's message names
        cases = [
            ("OUTFILE", 100, "/dev/full", None, "No space left on device"),            # shows at flush
            ("OUTFILE", 300000, "/dev/full", None, "No space left on device"),         # shows at write
            ("HEADERFILE", 10, "/dev/full", None, "No space left on device"),
            ("OUTFILE", 300000, limit_file, 65536, "File too large"),
            ("OUTFILE", 100, limit_file, 50, "File too large"),
        ]
        for option, size, target, limit, reason in cases:
            with self.subTest(option=option, size=size, target=target):
                url = "%s/bytes?n=%d" % (http, size)
                code, out, err = self.run_limited(["prog.rexx", url, option, target], limit)
                self.assertEqual(code, 0, out + err)
                lines = out.splitlines()
                self.assertEqual(lines[0], "-1 23", out + err)
                self.assertEqual(lines[1], "Failure writing output to destination (%s: %s)" % (target, reason))
                self.assertEqual(lines[2], "0 %d" % -(-size // 37))   # the body's lines of 37 bytes

    def test_program_from_standard_input_that_cannot_be_stored(self):
        source = b"say 'ran'\n" + b"/* filler */\n" * 1000
        code, out, err = self.run_limited(["-i"], limit=4096, stdin=source)
        self.assertNotEqual(code, 0)
        self.assertNotIn("ran", out)
        self.assertIn("Could not create temporary file for stdin\n", err)
        self.assertRegex(err, r"lariat: could not write the program to .*/lariat\w+: File too large\n")
        # with room, the same program runs
        code, out, err = self.run_limited(["-i"], stdin=source)
        self.assertEqual((code, out), (0, "ran\n"), err)


if __name__ == "__main__":
    unittest.main()
