"""Signals sent from outside while a run holds transfers: every SIGINT, SIGTERM and
SIGHUP stops the transfer running then, however many came before; a HALT trapped while
a routine runs leaves the program inside the routine's call, where the handle can still
be released."""

import os
import signal
import subprocess
import time
import unittest

from harness import LARIAT, LariatTestCase, clean_environment, servers

WAIT = 5  # seconds a signalled transfer may take to stop; the stalling server waits 30


def setUpModule():
    servers()


class Signals(LariatTestCase):
    def run_signalled(self, program, signals):
        """Runs program, which writes the file startedN as its N-th transfer starts, and
        sends signals[N-1] once that file is there; returns (exit code, output, error
        output, the longest time a signalled transfer took to stop)."""
        self.write("prog.rexx", program)
        proc = subprocess.Popen([LARIAT, "prog.rexx"], cwd=self.dir, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=clean_environment())
        try:
            longest = 0.0
            for n, sig in enumerate(signals, 1):
                started = self.path("started%d" % n)
                deadline = time.monotonic() + 10
                while not os.path.exists(started) and time.monotonic() < deadline and proc.poll() is None:
                    time.sleep(0.02)
                if n > 1:
                    longest = max(longest, time.monotonic() - sent)
                time.sleep(0.5)
                sent = time.monotonic()
                proc.send_signal(sig)
            out, err = proc.communicate(timeout=WAIT + 5)
            return proc.returncode, out.decode(), err.decode(), max(longest, time.monotonic() - sent)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()

    def test_each_signal_stops_its_transfer_however_many_came_before(self):
        program = r"""
signal on halt name halted
h = CurlInit()
round = 0
next:
round = round + 1
if round > 3 then exit 0
call CurlSetopt h, 'URL', value('LARIAT_RAW_STALL',,'ENVIRONMENT')
call CurlSetopt h, 'OUTSTEM', 'b.'
call charout 'started'round, 'x'; call charout 'started'round
call CurlPerform h
say 'round' round 'ran to its end'
signal next
halted:
say round curlerror.intcode curlerror.curlcode curlerror.curlerrm '/' b.0
signal on halt name halted
signal next
"""
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=sig):
                code, out, err, waited = self.run_signalled(program, [sig] * 3)
                said = "".join("%d -1 42 Operation interrupted by a signal / 0\n" % n for n in (1, 2, 3))
                self.assertEqual((code, out), (0, said), err)
                self.assertLess(waited, WAIT)

    def test_halt_in_a_routine_leaves_the_program_inside_the_routines_call(self):
        program = r"""
signal on halt name halted
stall = value('LARIAT_RAW_STALL',,'ENVIRONMENT')
m.0 = 2
do i = 1 to 2
  m.i = CurlInit(); call CurlSetopt m.i, 'URL', stall; call CurlSetopt m.i, 'HEADERFILE', 'head'i'.txt'
end
call CurlSetopt m.1, 'XFERINFOFUNCTION', 'busy'
outside = CurlInit()
failed = CurlMultiPerform('m.', 'r.')
say 'multi:' failed r.1 r.2 r.1.errm
exit 0
halted:
  say 'halted:' probe(m.1) '/' probe(m.2) '/' probe(outside) '/' linein('head1.txt')
  return 0
probe: procedure expose curlerror.
  parse arg h
  call CurlSetopt h, 'URL', 'http://127.0.0.1:1/'; said = curlerror.intcode
  x = CurlGetinfo(h, 'RESPONSE_CODE');             said = said curlerror.intcode
  call CurlCleanup h;                              said = said curlerror.intcode
  return said
busy:
  call charout 'started1', 'x'; call charout 'started1'
  do forever; nop; end
"""
        for sig in (signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=sig):
                code, out, err, waited = self.run_signalled(program, [sig])
                self.assertEqual((code, out), (0, "halted: -16 0 0 / -16 0 0 / 0 0 0 / HTTP/1.1 200 OK\n"
                                                  "multi: 2 42 42 Transfer ended by CurlCleanup\n"), err)
                self.assertLess(waited, WAIT)

    def test_a_signal_stops_the_transfers_of_a_wait(self):
        program = r"""
signal on halt name halted
m = CurlMultiInit()
do i = 1 to 2
  h.i = CurlInit()
  call CurlSetopt h.i, 'URL', value('LARIAT_RAW_STALL',,'ENVIRONMENT')
  call CurlMultiAdd m, h.i
end
call charout 'started1', 'x'; call charout 'started1'
call CurlMultiWait m, 'done.'
say 'the wait ran to its end'
exit 1
halted:
say done.0 (done.1 = h.1) done.1.code (done.2 = h.2) done.2.code curlerror.intcode curlerror.curlcode
say CurlMultiWait(m, 'done.', 0) done.0 curlerror.intcode
call CurlMultiCleanup m
say curlerror.intcode
"""
        code, out, err, waited = self.run_signalled(program, [signal.SIGTERM])
        self.assertEqual((code, out), (0, "2 1 42 1 42 -1 42\n0 0 0\n0\n"), err)
        self.assertLess(waited, WAIT)


if __name__ == "__main__":
    unittest.main()
