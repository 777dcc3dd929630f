"""Running lariat on small REXX programs, for the end-to-end tests."""

import json
import os
import re
import subprocess
import tempfile
import unittest

LARIAT = os.environ.get("LARIAT_BIN", os.path.join(os.path.dirname(__file__), "..", "..", "build", "bin", "lariat"))
SOURCE_DIR = os.environ.get("LARIAT_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
INTERPRETER_VERSION = "REXX-Regina_3.6(MT) 5.00 31 Dec 2011"
# The package's version and release date, as the build was configured with them.
PACKAGE_VERSION = os.environ.get("LARIAT_VERSION", "")
TIMEOUT = 60


# The loopback servers' description, servers.json, when the test runs with the fixture.
SERVERS_FILE = os.environ.get("LARIAT_SERVERS")


def function_rows():
    """The package's functions as binding/functions.def lists them: (name, minimum,
    maximum or None), in table order."""
    with open(os.path.join(SOURCE_DIR, "binding", "functions.def")) as f:
        rows = re.findall(r"^LARIAT_FUNCTION_ROW\((\w+), (\d+), (\d+)\)", f.read(), re.M)
    return [(name, int(low), int(high) or None) for name, low, high in rows]


def servers():
    """The loopback servers (the parsed servers.json); skips the test when there are none."""
    if not SERVERS_FILE:
        raise unittest.SkipTest("no loopback servers: LARIAT_SERVERS is not set (run through ctest)")
    with open(SERVERS_FILE) as f:
        return json.load(f)


def server_environment(info):
    """The variables that give a REXX program the servers, e.g. value('LARIAT_HTTP',,'ENVIRONMENT')."""
    env = {
        "LARIAT_HTTP": info["http"]["url"],
        "LARIAT_HTTPS": info["https"]["url"],
        "LARIAT_FTP": info["ftp"]["url"],
        "LARIAT_SMTP": info["smtp"]["url"],
        "LARIAT_CAFILE": info["cafile"],
        "LARIAT_FTP_ROOT": info["ftp"]["root"],
        "LARIAT_MAILDIR": info["smtp"]["maildir"],
        "LARIAT_USER": info["user"],
        "LARIAT_PASSWORD": info["password"],
    }
    for name, raw in info["raw"].items():
        env["LARIAT_RAW_" + name.upper()] = raw["url"]
    env["LARIAT_UNIX_SOCKET"] = info["unix"]["path"]
    # HTTP/2 through nginx; empty when nginx is not installed.
    env["LARIAT_H2"] = info["nginx"]["https"] if info["nginx"] else ""
    env["LARIAT_H2C"] = info["nginx"]["h2c"] if info["nginx"] else ""
    return env


def stored_mail(info, marker):
    """The messages the SMTP server stored whose data contain marker, oldest first, each as
    (envelope sender, [recipients], data bytes)."""
    found = []
    maildir = info["smtp"]["maildir"]
    for name in sorted(n for n in os.listdir(maildir) if n.endswith(".eml")):
        with open(os.path.join(maildir, name), "rb") as f:
            head, data = f.read().split(b"\n\n", 1)
        if marker.encode() not in data:
            continue
        lines = head.decode().split("\n")
        sender = lines[0][len("MAIL FROM:<"):-1]
        found.append((sender, [r[len("RCPT TO:<"):-1] for r in lines[1:]], data))
    return found


def clean_environment(extra=None):
    """The caller's environment without the package's own settings, plus the loopback
    servers' variables when the servers run, plus extra."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("LARIAT_DEBUG")}
    if SERVERS_FILE and os.path.exists(SERVERS_FILE):
        env.update(server_environment(servers()))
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
