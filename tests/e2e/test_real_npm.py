"""`zelvo init --yes` against the real npm registry: with the real node and
npm and a private npm prefix first on PATH, the installer really installs
Claude Code, Codex CLI and both MCP servers, and the doctor then finds both
runtimes answering with their own versions. Package managers, sudo and
Obsidian stay fake. Skipped, loudly, when the registry cannot be reached."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (BUILD_DIR, ZelvoTestCase, fake_calls, init_logs, read_text,  # noqa: E402
                     use_fake_programs)

PACKAGES = ("@anthropic-ai/claude-code", "@openai/codex", "@modelcontextprotocol/server-filesystem",
            "@modelcontextprotocol/server-memory")
REAL_NODE = shutil.which("node")
REAL_NPM = shutil.which("npm")
# Downloads are kept between runs (a private cache, never the user's).
NPM_CACHE = os.path.join(BUILD_DIR, "npm-real", "cache") if BUILD_DIR else os.path.join(
    tempfile.gettempdir(), "zelvo-npm-real-cache")
NPM_TIMEOUT = 540


# How this machine reaches the network (proxies, extra certificate
# authorities): passed on to npm and the runtimes, nothing else is.
NETWORK_VARIABLES = ("http_proxy", "https_proxy", "no_proxy", "HTTP_PROXY", "HTTPS_PROXY", "NO_PROXY",
                     "NODE_EXTRA_CA_CERTS", "SSL_CERT_FILE", "SSL_CERT_DIR")


def npm_settings(prefix):
    """npm's settings for a run: global installs go under `prefix`."""
    settings = {name: os.environ[name] for name in NETWORK_VARIABLES if name in os.environ}
    settings.update({
        "NPM_CONFIG_PREFIX": prefix,
        "npm_config_cache": NPM_CACHE,
        "NPM_CONFIG_UPDATE_NOTIFIER": "false",
        "NPM_CONFIG_FUND": "false",
        "NPM_CONFIG_AUDIT": "false",
    })
    return settings


def registry_problem(env):
    """Why the registry cannot be used with this environment, or None."""
    if not REAL_NODE or not REAL_NPM:
        return "node/npm reais não encontrados no PATH (scripts/install-deps os instala)"
    # An empty cache, or npm would answer from what it kept.
    with tempfile.TemporaryDirectory(prefix="zelvo-npm-probe-") as cache:
        try:
            probe = subprocess.run([REAL_NPM, "view", PACKAGES[1], "version", "--fetch-retries=0",
                                    "--fetch-timeout=30000", "--cache", cache],
                                   capture_output=True, text=True, timeout=60, env=env)
        except subprocess.TimeoutExpired:
            return "o registro npm não respondeu em 60 s"
    if probe.returncode != 0:
        reasons = [line for line in probe.stderr.splitlines() if line.strip() and "complete log" not in line]
        return "o registro npm não respondeu: " + " / ".join(reasons[:2] or ["?"])
    return None


class RealNpmTest(ZelvoTestCase):
    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("SKIPPED LOUDLY: zelvo init exige uid efetivo 0; o teste contra o registro npm real "
                          "não foi executado")
        super().setUp()
        fakes = use_fake_programs(self.home, ("apt-get", "sudo", "obsidian"))
        # The real node and npm, and the sh that npm runs package scripts with.
        self.tools = self.home.path("tools")
        os.makedirs(self.tools)
        for name, target in (("node", REAL_NODE), ("npm", REAL_NPM), ("sh", "/bin/sh")):
            os.symlink(os.path.realpath(target), os.path.join(self.tools, name))
        self.prefix = self.home.path("npm-prefix")
        path = ":".join((os.path.join(self.prefix, "bin"), fakes, self.tools))
        self.home.env.update(npm_settings(self.prefix))
        self.home.env["PATH"] = path
        # Asked with the very environment the installs get.
        problem = registry_problem(self.home.env)
        if problem:
            message = "SKIPPED LOUDLY: teste contra o registro npm real não executado: " + problem
            print("\n" + message, file=sys.stderr)
            self.skipTest(message)

    def version_of(self, program):
        answer = subprocess.run([os.path.join(self.prefix, "bin", program), "--version"], capture_output=True,
                                text=True, timeout=120, env=self.home.env, cwd=self.home.project)
        self.assertEqual(answer.returncode, 0, answer.stdout + answer.stderr)
        return answer.stdout.strip()

    def test_init_installs_the_real_packages_and_doctor_sees_them(self):
        result = self.zelvo("init", "--yes", timeout=NPM_TIMEOUT)
        log = read_text(init_logs(self.home.project)[-1])
        self.assertEqual(result.returncode, 0, result.stderr + "\n" + log[-4000:])
        self.assertEqual([c for c in fake_calls(self.home.path("fake.log")) if "apt-get" in c], [],
                         "Node já existe: nenhum gerenciador de pacotes é chamado")

        for package in PACKAGES:
            listed = subprocess.run([os.path.join(self.tools, "npm"), "list", "-g", package, "--depth=0"],
                                    capture_output=True, text=True, timeout=120, env=self.home.env)
            self.assertEqual(listed.returncode, 0, package + ": " + listed.stdout + listed.stderr)
            self.assertTrue(os.path.isfile(os.path.join(self.prefix, "lib", "node_modules", package, "package.json")))

        claude_version = self.version_of("claude")
        codex_version = self.version_of("codex")
        self.assertIn("Claude Code", claude_version)
        self.assertTrue(codex_version.startswith("codex-cli "), codex_version)
        # The final validation logs each version the runtime printed.
        self.assertIn(" Claude: OK - %s\n" % claude_version, log)
        self.assertIn(" Codex: OK - %s\n" % codex_version, log)
        final = result.stdout[result.stdout.rindex("Zelvo Ruvek"):]
        self.assertIn("- Claude: OK\n", final)
        self.assertIn("- Codex: OK\n", final)
        self.assertIn("Tudo pronto. Vamos começar?", final)

        doctor = self.zelvo("doctor", timeout=120)
        self.assertEqual(doctor.returncode, 0, doctor.stdout + doctor.stderr)
        self.assertIn("Claude.................. OK\n", doctor.stdout)
        self.assertIn("Codex................... OK\n", doctor.stdout)

        # Everything is there now, as the real npm reports it: nothing to install.
        repair = self.zelvo("repair", "--install-tools", "--yes", timeout=NPM_TIMEOUT)
        self.assertEqual(repair.returncode, 0, repair.stdout + repair.stderr)
        self.assertNotIn("Instalação necessária", repair.stdout)
        self.assertTrue(repair.stdout.endswith("Repair complete.\n"), repair.stdout)


if __name__ == "__main__":
    unittest.main()
