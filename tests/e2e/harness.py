"""Running lariat on small REXX programs, for the end-to-end tests."""

import os
import subprocess
import tempfile
import unittest

LARIAT = os.environ.get("LARIAT_BIN", os.path.join(os.path.dirname(__file__), "..", "..", "build", "bin", "lariat"))
SOURCE_DIR = os.environ.get("LARIAT_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
INTERPRETER_VERSION = "REXX-Regina_3.6(MT) 5.00 31 Dec 2011"
TIMEOUT = 60


def clean_environment(extra=None):
    """The caller's environment without the package's own settings, plus extra."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("LARIAT_DEBUG")}
    env.update(extra or {})
    return env


class LariatTestCase(unittest.TestCase):
    """Each test gets a private working directory for its programs and files."""

    maxDiff = None

    def setUp(self):
        self._dir = tempfile.TemporaryDirectory(prefix="lariat-e2e-")
        self.dir = self._dir.name

    def tearDown(self):
        self._dir.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, text):
        with open(self.path(name), "w") as f:
            f.write(text)
        return self.path(name)

    def lariat(self, *args, stdin=b"", env=None, cwd=None):
        """Runs lariat with args; returns (exit code, stdout, stderr) as text."""
        done = subprocess.run([LARIAT, *args], input=stdin, capture_output=True, timeout=TIMEOUT,
                              cwd=cwd or self.dir, env=clean_environment(env))
        return done.returncode, done.stdout.decode("latin-1"), done.stderr.decode("latin-1")

    def run_program(self, source, *args, switches=(), **kwargs):
        """Writes source to prog.rexx and runs it with lariat."""
        self.write("prog.rexx", source)
        return self.lariat(*switches, "prog.rexx", *args, **kwargs)
