"""libcurl is loaded only when a command first speaks HTTP: the binary does
not link it, commands without network work when it is broken, and the
network commands then fail with a clear message instead of crashing."""

import os
import subprocess
import unittest

from harness import ZELVO_BIN, TempHome, ZelvoTestCase, closed_port

INSTALL_HINT = "instale o pacote libcurl4"


def system_library(name):
    """The absolute path of a shared library zelvo itself links (from ldd)."""
    listing = subprocess.run(["ldd", ZELVO_BIN], capture_output=True, text=True, check=True).stdout
    for line in listing.splitlines():
        parts = line.split()
        if parts and parts[0].startswith(name) and "=>" in parts:
            return parts[parts.index("=>") + 1]
    raise AssertionError("%s não aparece em ldd %s" % (name, ZELVO_BIN))


class HttpLibrary(ZelvoTestCase):
    def with_fake_libcurl(self, make):
        """Puts a libcurl.so.4 made by `make(path)` first on the loader's path."""
        folder = self.home.path("libs")
        os.makedirs(folder)
        make(os.path.join(folder, "libcurl.so.4"))
        self.home.env["LD_LIBRARY_PATH"] = folder
        self.home.env["ZELVO_CLOUD_API_URL"] = "http://127.0.0.1:%d" % closed_port()

    def test_the_binary_does_not_link_libcurl(self):
        listing = subprocess.run(["ldd", ZELVO_BIN], capture_output=True, text=True, check=True).stdout
        self.assertNotIn("libcurl", listing)

    def test_a_broken_libcurl_is_a_clear_error_and_only_for_network_commands(self):
        def not_a_library(path):
            with open(path, "w", encoding="utf-8") as f:
                f.write("isto não é uma biblioteca\n")

        def another_library(path):
            os.symlink(system_library("libm.so"), path)

        cases = [
            ("not a library", not_a_library, "libcurl não encontrada: instale o pacote libcurl4"),
            ("without the curl functions", another_library, "falta a função curl_global_init"),
        ]
        for name, make, expected in cases:
            with self.subTest(name):
                self.home = TempHome()
                self.addCleanup(self.home.cleanup)
                self.with_fake_libcurl(make)

                helped = self.zelvo("--help")
                self.assertEqual(helped.returncode, 0, helped.stderr)

                done = self.zelvo("login", "--email", "ana@zelvo.dev", "--password", "segredo-123")
                self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
                self.assertIn(expected, done.stderr)
                self.assertIn(INSTALL_HINT, done.stderr)
                self.assertFalse(os.path.exists(self.home.env["ZELVO_CLOUD_SESSION_FILE"]))


if __name__ == "__main__":
    unittest.main()
