"""scripts/install-deps, the first thing `make test` and `make run` do on a
new machine, against stand-ins for dpkg-query and apt-get: it installs what
is missing and says so, also when dpkg has never heard of some packages."""

import os
import stat
import subprocess
import tempfile
import unittest

from harness import SOURCE_DIR

SCRIPT = os.path.join(SOURCE_DIR, "scripts", "install-deps")


class InstallDeps(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="zelvo-install-deps-")
        self.bin = os.path.join(self.folder.name, "bin")
        os.makedirs(self.bin)
        self.log = os.path.join(self.folder.name, "apt-get.log")
        # apt-get logs its arguments; sudo, when the run is not root's, runs
        # what it is given.
        self.program("apt-get", 'printf "%s\\n" "$*" >>"{}"\n'.format(self.log))
        self.program("sudo", 'exec "$@"\n')

    def tearDown(self):
        self.folder.cleanup()

    def program(self, name, body):
        path = os.path.join(self.bin, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write("#!/bin/sh\n" + body)
        os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)

    def dpkg_query_knowing(self, installed, status):
        """dpkg-query that reports `installed` as installed and ends with
        `status` (1 is what it says when a package is unknown to it)."""
        lines = "".join("printf '%s:install ok installed\\n'\n" % name for name in installed)
        self.program("dpkg-query", lines + "exit %d\n" % status)

    def run_script(self):
        env = dict(os.environ, PATH=self.bin + ":/usr/bin:/bin")
        return subprocess.run([SCRIPT, "build"], env=env, capture_output=True, text=True, timeout=60)

    def installed_packages(self):
        if not os.path.exists(self.log):
            return None
        with open(self.log, encoding="utf-8") as f:
            return f.read()

    def test_packages_unknown_to_dpkg_are_installed_not_a_silent_stop(self):
        self.dpkg_query_knowing(["cmake", "build-essential"], status=1)
        done = self.run_script()
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertIn("install-deps: installing", done.stdout)
        asked = self.installed_packages()
        self.assertIsNotNone(asked, "apt-get não foi chamado")
        self.assertIn("ninja-build", asked)
        self.assertIn("libcli11-dev", asked)
        self.assertNotIn(" cmake ", " " + asked + " ")

    def test_nothing_is_installed_when_everything_is_there(self):
        with open(SCRIPT, encoding="utf-8") as f:
            text = f.read()
        block = text[text.index("build_packages=(") + len("build_packages=("):text.index(")\ntest_packages")]
        packages = [word for line in block.splitlines() for word in line.split("#")[0].split()]
        self.dpkg_query_knowing(packages, status=0)
        done = self.run_script()
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertIsNone(self.installed_packages())


if __name__ == "__main__":
    unittest.main()
