"""Runs one self-checking REXX case under lariat: rexx_case.py CASE.rexx

The case runs with the shared routines of rexx/lib/ appended (so its own line numbers
stay), in a private directory, with the loopback servers' variables in its environment
when LARIAT_SERVERS names them. It passes when lariat exits with 0 and the last line
of output is "ok"; a failing check prints the line it was called from."""

import glob
import os
import sys
import unittest

from harness import LariatTestCase

LIBRARY = sorted(glob.glob(os.path.join(os.path.dirname(os.path.abspath(__file__)), "rexx", "lib", "*.rexx")))


class RexxCase(LariatTestCase):
    case = None

    def test_case(self):
        with open(self.case) as f:
            source = f.read().rstrip("\n") + "\n"
        for path in LIBRARY:
            with open(path) as f:
                source += f.read()
        code, out, err = self.run_program(source)
        lines = out.splitlines()
        self.assertEqual((code, lines[-1:] if lines else []), (0, ["ok"]), out + err)


if __name__ == "__main__":
    RexxCase.case = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
