"""Installation: cmake --install into a fresh prefix gives a lariat that runs on its own
(finding its library through its run path), a module that the plain interpreter loads,
the shunt library with its pkg-config file, the manual page and the reference whose
links resolve; the Debian package holds the same under /usr; and installed into the
system's /usr/local (inside a private mount namespace, so the machine is not changed)
the module is found by the plain interpreter with no setting at all."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

from harness import TIMEOUT, LariatTestCase, clean_environment, servers
from plain_regina import BUILD_DIR, run_regina, sanitized_build

CMAKE = os.environ.get("LARIAT_CMAKE", "cmake")
DOCS = "share/doc/lariat"
INSTALLED = ["bin/lariat", "lib/liblariat.so", "lib/libshunt.so", "include/shunt.h", "lib/pkgconfig/shunt.pc",
             "share/man/man1/lariat.1", DOCS + "/README.md", DOCS + "/docs/README.md", DOCS + "/docs/functions.md",
             DOCS + "/docs/options.md", DOCS + "/docs/getinfo.md", DOCS + "/docs/errors.md",
             DOCS + "/docs/variables.md", DOCS + "/docs/tracing.md", DOCS + "/docs/shunt.md",
             DOCS + "/examples/get.rexx", DOCS + "/examples/module.rexx"]
LINK = re.compile(r"\]\(([^)\s]+)\)")


def broken_links(root):
    """The relative links of the Markdown files under root that name no installed file."""
    broken = []
    for directory, _, names in os.walk(root):
        for name in names:
            if not name.endswith(".md"):
                continue
            path = os.path.join(directory, name)
            with open(path, encoding="utf-8") as f:
                for target in LINK.findall(f.read()):
                    target = target.split("#")[0]
                    if not target or re.match(r"^[a-z]+:", target):
                        continue
                    if not os.path.exists(os.path.join(directory, target)):
                        broken.append("%s: %s" % (os.path.relpath(path, root), target))
    return broken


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

    def test_the_manifest_lists_each_file_once(self):
        with open(os.path.join(BUILD_DIR, "install_manifest.txt")) as f:
            files = f.read().split()
        self.assertEqual(sorted(set(f for f in files if files.count(f) > 1)), [])
        self.assertEqual(len(files), len(set(files)))

    def test_installed_readme_and_reference_links_resolve(self):
        self.assertEqual(broken_links(os.path.join(PREFIX, DOCS)), [])

    @unittest.skipUnless(shutil.which("pkg-config") and shutil.which("cc"), "pkg-config or cc is not installed")
    def test_pkg_config_builds_a_program_against_shunt(self):
        env = clean_environment({"PKG_CONFIG_PATH": os.path.join(PREFIX, "lib/pkgconfig")})
        flags = subprocess.run(["pkg-config", "--cflags", "--libs", "shunt"], capture_output=True, text=True,
                               timeout=TIMEOUT, env=env)
        self.assertEqual(flags.returncode, 0, flags.stderr)
        self.write("uses_shunt.c", "#define INCL_REXXSAA\n#include <rexxsaa.h>\n#include <shunt.h>\n"
                   "int main(void) { return ShuntHaveRexxCallBack() < 0; }\n")
        done = subprocess.run(["cc", "-o", self.path("uses_shunt"), self.path("uses_shunt.c"), *flags.stdout.split()],
                              capture_output=True, text=True, timeout=TIMEOUT)
        self.assertEqual(done.returncode, 0, done.stderr)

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


class DebianPackage(LariatTestCase):
    """cpack -G DEB, unpacked into a scratch root: the files under /usr, the dependencies,
    the loader-cache trigger, and the programs running from there."""

    @classmethod
    def setUpClass(cls):
        if not shutil.which("cpack") or not shutil.which("dpkg-deb"):
            raise unittest.SkipTest("cpack or dpkg-deb is not installed")
        cls._work = tempfile.TemporaryDirectory(prefix="lariat-deb-")
        work = cls._work.name
        done = subprocess.run(["cpack", "-G", "DEB", "-B", work, "--config", os.path.join(BUILD_DIR, "CPackConfig.cmake")],
                              capture_output=True, text=True, timeout=300)
        if done.returncode != 0:
            raise RuntimeError("cpack failed:\n" + done.stdout + done.stderr)
        cls.package = next(os.path.join(work, n) for n in os.listdir(work) if n.endswith(".deb"))
        cls.root = os.path.join(work, "root")
        subprocess.run(["dpkg-deb", "-x", cls.package, cls.root], check=True, timeout=TIMEOUT)

    @classmethod
    def tearDownClass(cls):
        cls._work.cleanup()

    def field(self, name):
        return subprocess.run(["dpkg-deb", "-f", self.package, name], capture_output=True, text=True,
                              timeout=TIMEOUT).stdout.strip()

    def test_files_and_control(self):
        usr = os.path.join(self.root, "usr")
        self.assertEqual([n for n in INSTALLED if not os.path.isfile(os.path.join(usr, n))], [])
        self.assertEqual(self.field("Package"), "lariat")
        depends = [d.strip().split()[0] for d in self.field("Depends").split(",")]
        self.assertEqual(sorted(depends), ["libcurl4", "libregina3", "regina-rexx"])
        control = os.path.join(self._work.name, "control")
        subprocess.run(["dpkg-deb", "-e", self.package, control], check=True, timeout=TIMEOUT)
        with open(os.path.join(control, "triggers")) as f:
            self.assertEqual(f.read().split(), ["activate-noawait", "ldconfig"])
        self.assertEqual(broken_links(os.path.join(usr, DOCS)), [])

    def test_programs_run_from_the_package(self):
        usr = os.path.join(self.root, "usr")
        done = subprocess.run([os.path.join(usr, "bin/lariat"), os.path.join(usr, DOCS, "examples/get.rexx"),
                               INFO["http"]["url"] + "/bytes?lines=2"], capture_output=True, text=True,
                              timeout=TIMEOUT, cwd=self.dir, env=clean_environment({"LD_LIBRARY_PATH": ""}))
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertIn("2 body lines", done.stdout)
        code, out, err = run_regina(os.path.join(usr, DOCS, "examples/module.rexx"), INFO["http"]["url"] + "/bytes",
                                    libdir=os.path.join(usr, "lib"), cwd=self.dir)
        self.assertEqual(code, 0, out + err)
        self.assertIn("Status 200, 1 lines", out)


# Inside a private mount namespace, /usr/local and /etc are overlays whose changes go to a
# scratch directory: the install and the loader's cache it refreshes are seen by this
# script's processes alone, and vanish with them.
SYSTEM_INSTALL = r"""
set -e
scratch=$1; shift
for d in local etc; do mkdir -p "$scratch/$d.up" "$scratch/$d.work"; done
mount -t overlay overlay -o "lowerdir=/usr/local,upperdir=$scratch/local.up,workdir=$scratch/local.work" /usr/local
mount -t overlay overlay -o "lowerdir=/etc,upperdir=$scratch/etc.up,workdir=$scratch/etc.work" /etc
"$@" > "$scratch/install.log" 2>&1 || { cat "$scratch/install.log"; exit 99; }
unset LD_LIBRARY_PATH REGINA_ADDON_DIR
cd "$scratch"
cp /usr/local/share/doc/lariat/examples/module.rexx .
exec /usr/bin/regina ./module.rexx "$URL"
"""


def can_use_a_mount_namespace():
    if os.geteuid() != 0 or not shutil.which("unshare"):
        return False
    done = subprocess.run(["unshare", "-m", "sh", "-c", "mount -t tmpfs none /mnt"], capture_output=True,
                          timeout=TIMEOUT)
    return done.returncode == 0


class SystemInstall(LariatTestCase):
    @unittest.skipUnless(can_use_a_mount_namespace(), "needs root and a private mount namespace (unshare -m)")
    def test_the_plain_interpreter_finds_the_installed_module_at_once(self):
        env = clean_environment({"URL": INFO["http"]["url"] + "/bytes?lines=3"})
        if sanitized_build():
            env["LD_PRELOAD"] = subprocess.run(["gcc", "-print-file-name=libasan.so"], capture_output=True, text=True,
                                               timeout=TIMEOUT).stdout.strip()
        done = subprocess.run(["unshare", "-m", "sh", "-c", SYSTEM_INSTALL, "install", self.dir,
                               CMAKE, "--install", BUILD_DIR, "--prefix", "/usr/local"],
                              capture_output=True, text=True, timeout=300, env=env)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertIn("Status 200, 3 lines", done.stdout)


if __name__ == "__main__":
    unittest.main()
