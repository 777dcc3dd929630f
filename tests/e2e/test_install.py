"""Installation: cmake --install into a fresh prefix gives a lariat that runs on its own
(finding its library through its run path), a module that the plain interpreter loads,
the shunt library, the manual page and the reference."""

import os
import shutil
import subprocess
import tempfile
import unittest

from harness import TIMEOUT, LariatTestCase, clean_environment, servers
from plain_regina import BUILD_DIR, run_regina

CMAKE = os.environ.get("LARIAT_CMAKE", "cmake")
INSTALLED = ["bin/lariat", "lib/liblariat.so", "lib/libshunt.so", "include/shunt.h",
             "share/man/man1/lariat.1", "share/doc/lariat/README.md", "share/doc/lariat/functions.md",
             "share/doc/lariat/options.md", "share/doc/lariat/getinfo.md", "share/doc/lariat/errors.md",
             "share/doc/lariat/variables.md", "share/doc/lariat/tracing.md", "share/doc/lariat/shunt.md",
             "share/doc/lariat/examples/get.rexx", "share/doc/lariat/examples/module.rexx"]


def setUpModule():
    global INFO, PREFIX, _prefix
    if not BUILD_DIR:
        raise unittest.SkipTest("LARIAT_BUILD_DIR is not set (run through ctest)")
    INFO = servers()
    _prefix = tempfile.TemporaryDirectory(prefix="lariat-install-")
    PREFIX = _prefix.name
    done = subprocess.run([CMAKE, "--install", BUILD_DIR, "--prefix", PREFIX], capture_output=True, text=True,
                          timeout=120)
    if done.returncode != 0:
        raise RuntimeError("cmake --install failed:\n" + done.stdout + done.stderr)


def tearDownModule():
    _prefix.cleanup()


class Installed(LariatTestCase):
    def test_files_are_in_place(self):
        missing = [name for name in INSTALLED if not os.path.isfile(os.path.join(PREFIX, name))]
        self.assertEqual(missing, [])
        self.assertTrue(os.access(os.path.join(PREFIX, "bin/lariat"), os.X_OK))

    def test_lariat_uses_the_installed_library(self):
        done = subprocess.run(["ldd", os.path.join(PREFIX, "bin/lariat")], capture_output=True, text=True,
                              timeout=TIMEOUT, env=clean_environment({"LD_LIBRARY_PATH": ""}))
        line = next(l for l in done.stdout.splitlines() if "liblariat.so" in l)
        self.assertEqual(os.path.realpath(line.split("=>")[1].split("(")[0].strip()),
                         os.path.realpath(os.path.join(PREFIX, "lib/liblariat.so")))

    def test_installed_lariat_runs_an_example(self):
        program = os.path.join(PREFIX, "share/doc/lariat/examples/get.rexx")
        done = subprocess.run([os.path.join(PREFIX, "bin/lariat"), program, INFO["http"]["url"] + "/bytes?lines=2"],
                              capture_output=True, text=True, timeout=TIMEOUT, cwd=self.dir,
                              env=clean_environment({"LD_LIBRARY_PATH": ""}))
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertIn("2 body lines", done.stdout)

    def test_installed_module_under_the_plain_interpreter(self):
        program = os.path.join(PREFIX, "share/doc/lariat/examples/module.rexx")
        code, out, err = run_regina(program, INFO["http"]["url"] + "/bytes?lines=2", libdir=os.path.join(PREFIX, "lib"),
                                    cwd=self.dir)
        self.assertEqual(code, 0, out + err)
        self.assertIn("Status 200, 2 lines", out)

    @unittest.skipUnless(shutil.which("groff"), "groff is not installed")
    def test_manual_page_renders_cleanly(self):
        done = subprocess.run(["groff", "-man", "-Tutf8", "-ww", "-z", os.path.join(PREFIX, "share/man/man1/lariat.1")],
                              capture_output=True, text=True, timeout=TIMEOUT)
        self.assertEqual((done.returncode, done.stderr), (0, ""))


if __name__ == "__main__":
    unittest.main()
