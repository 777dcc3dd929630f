"""Self-checking REXX programs: every rexx/*.rexx runs under lariat and must end with exit
code 0 and a last line of output "ok". A failing check prints what it saw."""

import glob
import os
import unittest

from harness import LariatTestCase

CASES = sorted(glob.glob(os.path.join(os.path.dirname(os.path.abspath(__file__)), "rexx", "*.rexx")))


class RexxCases(LariatTestCase):
    def test_cases(self):
        self.assertTrue(CASES)
        for case in CASES:
            with self.subTest(case=os.path.basename(case)):
                code, out, err = self.lariat(case)
                lines = out.splitlines()
                self.assertEqual((code, lines[-1:] if lines else []), (0, ["ok"]), out + err)


if __name__ == "__main__":
    unittest.main()
