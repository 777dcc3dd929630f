"""Running REXX programs with the plain interpreter, loading the package as a library."""

import os
import subprocess

from harness import TIMEOUT, clean_environment

REGINA = "/usr/bin/regina"
BUILD_DIR = os.environ.get("LARIAT_BUILD_DIR")


def sanitized_build():
    """True when the build under test was made with LARIAT_SANITIZE=ON."""
    if not BUILD_DIR:
        return False
    try:
        with open(os.path.join(BUILD_DIR, "CMakeCache.txt")) as f:
            return "LARIAT_SANITIZE:BOOL=ON" in f.read()
    except OSError:
        return False


def regina_environment(libdir, extra=None):
    """The environment in which regina finds liblariat.so in libdir. A sanitized module
    needs the sanitizer's run time loaded first, before the uninstrumented interpreter."""
    env = clean_environment(extra)
    env["LD_LIBRARY_PATH"] = libdir
    env.pop("REGINA_ADDON_DIR", None)
    if sanitized_build():
        asan = subprocess.run(["gcc", "-print-file-name=libasan.so"], capture_output=True, text=True,
                              timeout=TIMEOUT).stdout.strip()
        env["LD_PRELOAD"] = asan
    return env


def run_regina(program, *args, libdir, cwd, env=None):
    """Runs program with regina; returns (exit code, stdout, stderr) as text."""
    done = subprocess.run([REGINA, program, *args], capture_output=True, timeout=TIMEOUT, cwd=cwd,
                          env=regina_environment(libdir, env))
    return done.returncode, done.stdout.decode("latin-1"), done.stderr.decode("latin-1")
