"""The package as the loadable library liblariat.so: found and loaded by the plain
interpreter for a program that adds CurlLoadFuncs, and loaded by a program run by lariat,
which must then share lariat's own copy of the package."""

import os
import subprocess
import unittest

from harness import LARIAT, TIMEOUT, LariatTestCase, function_rows, servers
from plain_regina import REGINA, regina_environment

LIBDIR = os.path.abspath(os.environ.get("LARIAT_LIBDIR",
                                        os.path.join(os.path.dirname(__file__), "..", "..", "build", "lib")))

# Where the interpreter may be told to look for the library.
SEARCH_VARIABLES = ("LD_LIBRARY_PATH", "REGINA_ADDON_DIR")


def module_environment(variable):
    """The environment with exactly one way for the interpreter to find the library."""
    env = regina_environment(LIBDIR)
    env.pop("LD_LIBRARY_PATH")
    env[variable] = LIBDIR
    return env


INTERPRETER_PROGRAM = r"""
say RxFuncAdd('CurlLoadFuncs', 'lariat', 'CurlLoadFuncs') CurlLoadFuncs() !LARIAT.!DIRSEP
say CurlQueryFunction('f.') f.0 f.1 value('f.'f.0)
/* A refused constant prefix republishes the constants and leaves other variables alone. */
dirsep = 'mine'
say CurlVariable('CONSTANTPREFIX', copies('P', 50)) dirsep !LARIAT.!DIRSEP
h = CurlInit()
call CurlSetopt h, 'URL', value('LARIAT_HTTP',,'ENVIRONMENT') || '/bytes?lines=3'
call CurlSetopt h, 'OUTSTEM', 'body.'
call CurlPerform h
say curlerror.intcode CurlGetinfo(h, 'RESPONSE_CODE') body.0
do i = 1 to body.0
  say body.i
end
call CurlCleanup h
say CurlDropFuncs('UNLOAD') RxFuncQuery('CurlInit')
"""

# Counts the distinct files of the package mapped into the process.
MAPPED_COPIES = r"""
maps = '/proc/self/maps'
copies = 0
do 100000 until stream(maps, 'S') \== 'READY'
  parse value linein(maps) with . . . . inode path
  if pos('lariat', path) = 0 | pos('.so', path) = 0 then iterate
  if symbol('seen.inode') == 'VAR' then iterate
  seen.inode = 1
  copies = copies + 1
end
say 'copies' copies
"""

# A handle made before the functions are dropped and the library is loaded by name must
# still be known afterwards: both loads reach the same package state.
HOST_PROGRAM = r"""
h = CurlInit()
say RxFuncAdd('CurlLoadFuncs', 'lariat', 'CurlLoadFuncs')
say CurlDropFuncs('UNLOAD') RxFuncQuery('CurlInit')
say RxFuncAdd('CurlLoadFuncs', 'lariat', 'CurlLoadFuncs') CurlLoadFuncs() RxFuncQuery('CurlInit')
say CurlEscape(h, 'a b') curlerror.intcode
say '['CurlCleanup(h)']' curlerror.intcode
""" + MAPPED_COPIES


class LoadableModule(LariatTestCase):
    def run_interpreter(self, source, env):
        path = self.write("prog.rexx", source)
        done = subprocess.run([REGINA, path], capture_output=True, timeout=TIMEOUT, cwd=self.dir, env=env)
        return done.returncode, done.stdout.decode("latin-1"), done.stderr.decode("latin-1")

    def test_plain_interpreter_loads_the_module_and_transfers(self):
        servers()
        expected = "\n".join([
            "0 0 /",
            "0 %d CURLINIT %s" % (len(function_rows()), function_rows()[-1][0].upper()),
            "1 mine /",
            "0 200 3",
            *["0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"] * 3,
            "0 1",
        ]) + "\n"
        for variable in SEARCH_VARIABLES:
            with self.subTest(found_through=variable):
                code, out, err = self.run_interpreter(INTERPRETER_PROGRAM, module_environment(variable))
                self.assertEqual((code, out), (0, expected), err)

    def test_program_run_by_lariat_shares_the_hosts_copy(self):
        for variable in SEARCH_VARIABLES:
            with self.subTest(found_through=variable):
                self.write("prog.rexx", HOST_PROGRAM)
                done = subprocess.run([LARIAT, "prog.rexx"], capture_output=True, timeout=TIMEOUT, cwd=self.dir,
                                      env=module_environment(variable))
                out = done.stdout.decode("latin-1")
                self.assertEqual((done.returncode, out), (0, "10\n0 1\n0 0 0\na%20b 0\n[] 0\ncopies 1\n"),
                                 done.stderr.decode("latin-1"))

    def test_load_errors_name_the_load_function(self):
        program = "call CurlEscape '', 'x'\nsignal on syntax\ncall CurlLoadFuncs 'a', 'b'\nexit 1\nsyntax: say rc\n"
        code, out, err = self.run_program(program)
        self.assertEqual((code, out), (0, "40\n"), err)
        self.assertIn('>>>> Calling CurlLoadFuncs(*ERROR* Too many parameters in call to "CurlLoadFuncs". '
                      "Maximum 1) from thread", err)


if __name__ == "__main__":
    unittest.main()
