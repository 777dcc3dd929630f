"""Routines of the program's as libcurl's callbacks, where Python must look from outside:
an upload whose bytes the server checks, EXIT in a routine (in the program, and in
another program file), and SIGINT or SIGTERM that stop a stalled transfer."""

import hashlib
import os
import signal
import subprocess
import time
import unittest

from harness import LARIAT, LariatTestCase, clean_environment, servers

PIECE = bytes(range(256)) * 4  # 1 KiB, NUL bytes included
PIECES = 1024


def setUpModule():
    global INFO
    INFO = servers()


class Upload(LariatTestCase):
    def test_a_routine_feeds_one_mebibyte_the_server_receives_whole(self):
        program = r"""
piece = xrange('00'x, 'ff'x); piece = copies(piece, 4)
left = %d
h = CurlInit()
call CurlSetopt h, 'URL', value('LARIAT_HTTP',,'ENVIRONMENT')'/upload/routine?sha256=1'
call CurlSetopt h, 'UPLOAD', 1
call CurlSetopt h, 'READFUNCTION', 'feed'
call CurlSetopt h, 'OUTSTEM', 'answer.'
call CurlPerform h
say curlerror.intcode answer.1
exit 0
feed:
  if left = 0 then return ''
  left = left - 1
  return piece
""" % PIECES
        code, out, err = self.run_program(program)
        digest = hashlib.sha256(PIECE * PIECES).hexdigest()
        self.assertEqual((code, out), (0, "0 stored %d bytes sha256 %s\n" % (len(PIECE) * PIECES, digest)), err)


class ExitInARoutine(LariatTestCase):
    def test_exit_in_a_routine_of_the_program_ends_it_with_its_value(self):
        program = r"""
h = CurlInit()
call CurlSetopt h, 'URL', value('LARIAT_HTTP',,'ENVIRONMENT')'/bytes?lines=100'
call CurlSetopt h, 'WRITEFUNCTION', 'quit'
call CurlSetopt h, 'HTTPHEADER', 'hd.'
hd.0 = 1; hd.1 = 'X-Held: by the handle'
call CurlPerform h
say 'not reached'
exit 0
quit: say 'in the routine'; exit 5
"""
        code, out, err = self.run_program(program)
        self.assertEqual((code, out), (5, "in the routine\n"), err)

    def test_exit_in_another_files_routine_abandons_only_that_transfer(self):
        self.write("other.rexx", r"""
parse arg h
call CurlSetopt h, 'WRITEFUNCTION', 'quit'
call CurlPerform h
return 'returned'
quit: exit 'left by exit'
""")
        program = r"""
http = value('LARIAT_HTTP',,'ENVIRONMENT')
h = CurlInit()
call CurlSetopt h, 'URL', http'/bytes?lines=100'
say 'other:' 'other'(h)
call CurlSetopt h, 'URL', http
say curlerror.intcode curlerror.interrm
call CurlPerform h
say curlerror.intcode
say 'cleanup:' CurlCleanup(h) curlerror.intcode
h2 = CurlInit()
call CurlSetopt h2, 'URL', http'/bytes'
call CurlSetopt h2, 'OUTSTEM', 'b.'
call CurlPerform h2
say 'next transfer:' curlerror.intcode b.0
exit 0
"""
        code, out, err = self.run_program(program, env={"REGINA_MACROS": self.dir})
        self.assertEqual((code, out), (0, "other: left by exit\n"
                                          "-20 LARIAT-20: Transfer abandoned by an EXIT in a routine: only CurlCleanup "
                                          "may follow\n-20\ncleanup:  0\nnext transfer: 0 1\n"), err)


class Signals(LariatTestCase):
    """A transfer that stalls (headers, then nothing) is stopped by SIGINT and SIGTERM
    within a fraction of a second; the interpreter's HALT then goes on."""

    WAIT = 5  # seconds the process may take to end after the signal; the stall lasts 30

    def run_until_signalled(self, program, sig, env=None):
        self.write("prog.rexx", program)
        proc = subprocess.Popen([LARIAT, "prog.rexx"], cwd=self.dir, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=clean_environment(env))
        try:
            deadline = time.monotonic() + 10
            while not os.path.exists(self.path("started")) and time.monotonic() < deadline:
                time.sleep(0.05)
            time.sleep(0.5)
            sent = time.monotonic()
            proc.send_signal(sig)
            out, err = proc.communicate(timeout=self.WAIT)
            return proc.returncode, out.decode(), err.decode(), time.monotonic() - sent
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()

    def test_a_stalled_transfer_stops_and_halt_is_raised(self):
        body = r"""
signal on halt name halted
stall = value('LARIAT_RAW_STALL',,'ENVIRONMENT')
call charout 'started', 'x'; call charout 'started'
%s
say 'not reached'
exit 0
halted:
  say 'halted:' curlerror.intcode curlerror.curlcode curlerror.curlerrm
  exit 3
"""
        single = """h = CurlInit()
call CurlSetopt h, 'URL', stall
call CurlSetopt h, 'OUTSTEM', 'b.'
call CurlPerform h"""
        multi = """do i = 1 to 2
  m.i = CurlInit(); call CurlSetopt m.i, 'URL', stall; call CurlSetopt m.i, 'OUTSTEM', 'b'i'.'
end
m.0 = 2
call CurlMultiPerform 'm.'"""
        routine = """h = CurlInit()
call CurlSetopt h, 'URL', stall
call CurlSetopt h, 'XFERINFOFUNCTION', 'busy'
call CurlPerform h
exit 0
busy: do forever; nop; end"""
        cases = [("CurlPerform", single, signal.SIGINT, "halted: -1 42 Operation interrupted by a signal\n"),
                 ("CurlPerform", single, signal.SIGTERM, "halted: -1 42 Operation interrupted by a signal\n"),
                 ("CurlMultiPerform", multi, signal.SIGINT, "halted: -1 42 Operation interrupted by a signal\n"),
                 ("a routine", routine, signal.SIGINT, "halted: 0 0 \n")]
        for label, code, sig, said in cases:
            with self.subTest(case=label, signal=sig):
                rc, out, err, waited = self.run_until_signalled(body % code, sig)
                self.assertEqual((rc, out), (3, said), err)
                self.assertLess(waited, self.WAIT)

    def test_without_a_trap_the_program_ends_as_the_interpreter_ends_it(self):
        program = r"""
h = CurlInit()
call CurlSetopt h, 'URL', value('LARIAT_RAW_STALL',,'ENVIRONMENT')
call charout 'started', 'x'; call charout 'started'
call CurlPerform h
say 'not reached'
"""
        rc, out, err, waited = self.run_until_signalled(program, signal.SIGINT)
        self.assertEqual(out, "")
        self.assertNotEqual(rc, 0)
        self.assertIn("Program interrupted", err)
        self.assertLess(waited, self.WAIT)


if __name__ == "__main__":
    unittest.main()
