"""zelvo installed the way a user installs it: the Debian package the build
makes (`make deb`), installed with apt on this machine and run as
`sudo zelvo init` from an account the test creates; where dpkg cannot be
used (not root), `cmake --install` into a staging folder. The package is
made from the build folder under test, so no second build is needed."""

import fcntl
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import BUILD_DIR, ZELVO_BIN, read_text  # noqa: E402
import test_sudo  # noqa: E402

# Only one test run at a time may install and remove the package on this
# machine: dpkg's own lock would fail the second one.
PACKAGE_LOCK = "/tmp/zelvo-e2e-package.lock"
COMPLETIONS = {
    "bash": "share/bash-completion/completions/zelvo",
    "fish": "share/fish/vendor_completions.d/zelvo.fish",
}


def skip_loudly(reason):
    message = "SKIPPED: o pacote Debian não foi instalado e testado: " + reason
    print("\n" + "!" * 78 + "\n" + message + "\n" + "!" * 78, file=sys.stderr, flush=True)
    raise unittest.SkipTest(message)


def built_completion(shell):
    return subprocess.run([ZELVO_BIN, "completion", shell], capture_output=True, text=True, check=True).stdout


class InstallIntoStagingTest(unittest.TestCase):
    """`cmake --install` with DESTDIR: runs as any user."""

    def test_binary_and_completions_land_where_the_shells_look(self):
        for prefix, zsh in (("/usr/local", "share/zsh/site-functions/_zelvo"),
                            ("/usr", "share/zsh/vendor-completions/_zelvo")):
            with self.subTest(prefix=prefix):
                staging = tempfile.mkdtemp(prefix="zelvo-e2e-install-")
                self.addCleanup(shutil.rmtree, staging, True)
                done = subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", prefix],
                                      env=dict(os.environ, DESTDIR=staging), capture_output=True, text=True)
                self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
                root = staging + prefix
                binary = os.path.join(root, "bin", "zelvo")
                self.assertTrue(os.access(binary, os.X_OK), binary)
                version = subprocess.run([binary, "--version"], capture_output=True, text=True)
                self.assertEqual(version.returncode, 0, version.stderr)
                self.assertTrue(version.stdout.startswith("zelvo "), version.stdout)
                for shell, path in dict(COMPLETIONS, zsh=zsh).items():
                    self.assertEqual(read_text(os.path.join(root, path)), built_completion(shell), shell)


class DebianPackageTest(test_sudo.SudoInitTestCase):
    """The package installed with apt; `sudo zelvo init` by a new account."""

    def setUp(self):
        if os.geteuid() != 0 or not shutil.which("dpkg") or not shutil.which("apt-get"):
            skip_loudly("dpkg e apt-get só podem instalar como root")
        if not shutil.which("cpack"):
            skip_loudly("cpack não existe (scripts/install-deps build instala cmake)")
        lock = open(PACKAGE_LOCK, "w")
        self.addCleanup(lock.close)
        fcntl.flock(lock, fcntl.LOCK_EX)
        installed = subprocess.run(["dpkg-query", "-W", "-f=${Status}", "zelvo"], capture_output=True, text=True)
        if "install ok installed" in installed.stdout or os.path.lexists("/usr/bin/zelvo"):
            skip_loudly("zelvo já está instalado nesta máquina; o teste não o substitui")
        super().setUp()
        self.package = self.make_package()
        self.apt("install", self.package)
        self.addCleanup(self.apt, "remove", "zelvo")

    def make_package(self):
        folder = os.path.join(self.root, "package")
        made = subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(BUILD_DIR, "CPackConfig.cmake"),
                               "-B", folder], capture_output=True, text=True)
        self.assertEqual(made.returncode, 0, made.stdout + made.stderr)
        packages = glob.glob(os.path.join(folder, "zelvo_*_*.deb"))
        self.assertEqual(len(packages), 1, os.listdir(folder))
        return packages[0]

    def apt(self, action, what):
        done = subprocess.run(["apt-get", action, "-y", "-q", "--no-install-recommends",
                               "-o", "DPkg::Lock::Timeout=120", what],
                              env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"),
                              capture_output=True, text=True, timeout=300)
        self.assertEqual(done.returncode, 0, done.stdout[-3000:] + done.stderr)

    @staticmethod
    def packages_of_needed_libraries():
        """The package of each shared library the binary loads at start, by the
        path the loader really takes (ldd), so another architecture's copy of a
        library never answers for it."""
        loaded = subprocess.run(["ldd", ZELVO_BIN], capture_output=True, text=True, check=True).stdout
        paths = [part for line in loaded.splitlines() for part in line.split() if part.startswith("/")]
        packages = []
        for path in paths:
            found = subprocess.run(["dpkg", "-S", path], capture_output=True, text=True).stdout
            if found:
                packages.append(found.split(":", 1)[0])
        return packages

    def test_the_package_declares_its_libraries_and_sudo_finds_zelvo(self):
        control = subprocess.run(["dpkg-deb", "--field", self.package, "Depends"], capture_output=True, text=True,
                                 check=True).stdout
        # Every shared library the binary needs, by the package that ships it,
        # and libcurl, which zelvo loads when it first goes on the network.
        for package in self.packages_of_needed_libraries() + ["libcurl4"]:
            self.assertIn(package, control)
        files = subprocess.run(["dpkg", "-L", "zelvo"], capture_output=True, text=True, check=True).stdout.split()
        for path in ("/usr/bin/zelvo", "/usr/share/bash-completion/completions/zelvo",
                     "/usr/share/zsh/vendor-completions/_zelvo", "/usr/share/fish/vendor_completions.d/zelvo.fish"):
            self.assertIn(path, files)

        # The bare name through sudo: its secure_path has /usr/bin.
        plain = {"PATH": "/usr/bin:/bin", "HOME": self.user.home, "USER": self.user.name, "LANG": "C.UTF-8"}
        version = subprocess.run(self.user.as_user() + [test_sudo.SUDO, "-n", "zelvo", "--version"], env=plain,
                                 cwd=self.project, capture_output=True, text=True, timeout=60)
        self.assertEqual(version.returncode, 0, version.stdout + version.stderr)
        self.assertTrue(version.stdout.startswith("zelvo "), version.stdout)

        # `sudo zelvo init --yes --skip-install` with the runtimes on the
        # user's PATH, the installed zelvo found by name there too.
        env = dict(self.env, PATH=self.env["PATH"] + ":/usr/bin:/bin")
        command = (self.user.as_user() + [test_sudo.SUDO, "-n", "env"] + ["%s=%s" % item for item in env.items()]
                   + ["zelvo", "init", "--yes", "--skip-install"])
        result = subprocess.run(command, cwd=self.project, env=plain, capture_output=True, text=True, timeout=120)
        self.assertSucceeded(result)
        self.assertIn("Usuário atual........... %s\n" % self.user.name, result.stdout)
        self.assertIn("Instalação concluída", result.stdout)
        self.assertTrue(os.path.isfile(os.path.join(self.project, ".zelvo", "config.json")))
        self.assertTrue(os.path.isfile(os.path.join(self.user.home, ".claude", "agents", "supervisor.md")))
        self.assertOwnedByUser(self.user.home)


if __name__ == "__main__":
    unittest.main()
