"""Bad input never crashes zelvo, hangs it, or leaves a broken file: hostile
or damaged files in the places zelvo reads, parallel runs, and files the user
made read-only, driven through the real binary."""

import fcntl
import glob
import gzip
import json
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_doctor_repair as doctor_repair  # noqa: E402
import test_init as init  # noqa: E402
from harness import ZELVO_BIN, FakeCloud, ZelvoTestCase, read_text  # noqa: E402

DEEP = "[" * 200000


class BadFilesTestCase(doctor_repair.ProjectTestCase):
    def setUp(self):
        super().setUp()
        self.tools_ready()
        self.write_config()
        self.settings = os.path.join(self.claude_home, "settings.json")
        self.config_toml = os.path.join(self.codex_home, "config.toml")

    def write(self, path, content, mode="w"):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, mode) as f:
            f.write(content)

    def assertCleanFailure(self, result, *parts):
        """Exit status 1 (not a signal), the error in Portuguese on the last line."""
        self.assertEqual(result.returncode, 1, result.stdout[-2000:] + result.stderr[-2000:])
        last = [line for line in result.stderr.splitlines() if line.strip()][-1]
        for part in parts:
            self.assertIn(part, last)
        self.assertNotIn("json.exception", result.stderr)


class DamagedJSONTest(BadFilesTestCase):
    def test_json_that_crashed_zelvo_is_reported_with_file_line_and_column(self):
        cases = [
            ("obsidian.json number out of range", lambda: self.obsidian_json, '{"vaults": {"a": {"ts": 1e400}}}',
             ("repair",), "configuração do Obsidian inválida em %s: linha 1, coluna 25: número fora do intervalo: 1e400"),
            ("obsidian.json nested 200 000 deep", lambda: self.obsidian_json, DEEP, ("repair",),
             "configuração do Obsidian inválida em %s: linha 1, coluna 257: aninhamento com mais de 256 níveis"),
            ("settings.json number out of range", lambda: self.settings, '{\n  "n": -1e999\n}', ("repair",),
             "%s: settings.json do Claude inválido: linha 2, coluna 8: número fora do intervalo: -1e999"),
            ("settings.json with English internals before", lambda: self.settings, "{b", ("repair",),
             "%s: settings.json do Claude inválido: linha 1, coluna 2: JSON inválido perto de '{b'"),
            # doctor and repair take an unreadable project configuration for
            # none at all: they report, they do not crash.
            ("config.json number out of range", lambda: self.config,
             '{"vault_path": "/v", "supervisor_name": 1e400}', ("doctor",), "doctor encontrou itens ausentes"),
            ("config.json nested deep", lambda: self.config, DEEP, ("repair",), "caminho do Vault é obrigatório"),
        ]
        for name, path_of, content, command, message in cases:
            with self.subTest(name):
                self.write_config()
                for path in (self.obsidian_json, self.settings):
                    if os.path.exists(path):
                        os.unlink(path)
                path = path_of()
                self.write(path, content)
                result = self.zelvo(*command)
                self.assertCleanFailure(result, message.replace("%s", path))
                self.assertEqual(read_text(path), content, "the damaged file is left as it was")

    def test_an_empty_settings_file_does_not_block_repair(self):
        for content in ("", "  \n"):
            with self.subTest(repr(content)):
                self.write(self.settings, content)
                result = self.zelvo("repair")
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                settings = json.loads(read_text(self.settings))
                self.assertEqual(sorted(settings["hooks"]), ["SessionStart", "Stop", "UserPromptSubmit"])


class DamagedProjectConfigTest(BadFilesTestCase):
    """A project file that exists but cannot be read stops what would write
    where it points, instead of sending the run to the default vault."""

    CASES = [
        ("truncated JSON", '{\n  "vault_path": "/elsewhere",\n', "linha 3, coluna 1"),
        ("not an object", '["/elsewhere"]', "esperado um objeto JSON"),
        ("a folder in its place", None, "Is a directory"),
    ]

    def damage(self, content):
        os.unlink(self.config)
        if content is None:
            os.makedirs(self.config)
        else:
            self.write(self.config, content)

    def test_bootstrap_and_sync_stop_naming_the_file_and_doctor_fails_its_row(self):
        code = self.home.path("loja")
        self.write(os.path.join(code, "README.md"), "# Loja")
        for name, content, reason in self.CASES:
            with self.subTest(name):
                self.write_config()
                self.damage(content)
                runs = {
                    "bootstrap": self.zelvo("bootstrap", "--non-interactive", "--yes", "--project", code,
                                            "--name", "Loja", "--runtime", "codex", "--all"),
                    "workspace sync": self.zelvo("workspace", "sync", "--workspace", "w1"),
                }
                for command, result in runs.items():
                    self.assertCleanFailure(result, self.config, reason)
                self.assertFalse(os.path.exists(self.vault), "nothing goes to the default vault")
                doctor = self.zelvo("doctor")
                self.assertEqual(doctor.returncode, 1)
                row = [line for line in doctor.stdout.splitlines() if line.startswith("Zelvo Config")]
                self.assertEqual(len(row), 1, doctor.stdout)
                self.assertIn("MISSING", row[0])
                self.assertIn(reason, row[0])
                if content is None:
                    os.rmdir(self.config)


class MCPSearchTest(BadFilesTestCase):
    def test_a_link_to_dev_zero_or_a_fifo_neither_eats_memory_nor_hangs(self):
        os.symlink("/dev/zero", os.path.join(self.home.project, ".mcp.json"))
        os.mkfifo(os.path.join(self.home.project, ".claude.json"))
        started = time.monotonic()
        result = self.zelvo("doctor", timeout=60)
        self.assertLess(time.monotonic() - started, 30)
        self.assertIn(result.returncode, (0, 1), result.stderr)
        self.assertIn("Filesystem MCP", result.stdout)


class CodexFileTest(BadFilesTestCase):
    def test_a_start_marker_without_end_fails_and_writes_nothing(self):
        text = 'model = "o3"\n# zelvo-ruvek:start\n[mcp_servers.zelvo_filesystem]\ncommand = "npx"\n'
        self.write(self.config_toml, text)
        result = self.zelvo("repair")
        self.assertCleanFailure(result, self.config_toml + ": o bloco do zelvo deixaria o arquivo inválido",
                                "nas linhas: linha 2 (# zelvo-ruvek:start)")
        self.assertEqual(read_text(self.config_toml), text)
        self.assertEqual(glob.glob(os.path.join(self.codex_home, ".config.toml.zelvo-tmp-*")), [])

    def test_a_read_only_file_is_respected(self):
        self.write(self.config_toml, 'model = "o3"\n')
        os.chmod(self.config_toml, 0o444)
        result = self.zelvo("repair")
        self.assertCleanFailure(result, self.config_toml + " é somente leitura (modo 0444)")
        self.assertEqual(read_text(self.config_toml), 'model = "o3"\n')
        self.assertEqual(os.stat(self.config_toml).st_mode & 0o777, 0o444)
        self.assertEqual(glob.glob(os.path.join(self.codex_home, ".config.toml.zelvo-tmp-*")), [])


class ForcedRepairTest(BadFilesTestCase):
    def test_everything_a_forced_repair_replaces_is_backed_up(self):
        self.assertEqual(self.zelvo("repair").returncode, 0)
        claude_md = os.path.join(self.claude_home, "CLAUDE.md")
        mcp_json = os.path.join(self.claude_home, "mcp.json")
        self.write(claude_md, "minhas instruções\n", "a")
        servers = json.loads(read_text(mcp_json))
        servers["mcpServers"]["meu-servidor"] = {"command": "meu-mcp"}
        self.write(mcp_json, json.dumps(servers))
        claude_before, mcp_before = read_text(claude_md), read_text(mcp_json)

        result = self.zelvo("repair", "--force")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertNotIn("minhas instruções", read_text(claude_md))
        self.assertNotIn("meu-servidor", read_text(mcp_json))
        backups = glob.glob(os.path.join(self.home.project, ".zelvo", "backups", "*", "external"))
        self.assertEqual(len(backups), 1, result.stdout)
        self.assertEqual(read_text(backups[0] + claude_md), claude_before)
        self.assertEqual(read_text(backups[0] + mcp_json), mcp_before)
        self.assertIn("Backup: %s -> .zelvo/backups/" % claude_md, result.stdout)
        self.assertEqual(result.stdout.splitlines()[-1], "Repair complete.")


class VaultPathTest(BadFilesTestCase):
    def test_a_vault_path_that_is_not_utf8_is_refused_before_anything_is_written(self):
        vault = os.fsencode(self.home.home) + b"/Notas-\xe9t\xe9"
        os.makedirs(vault)
        result = self.zelvo("repair", "--vault", vault)
        self.assertCleanFailure(result, "caminho do Vault não é UTF-8 válido", "\\xe9t\\xe9")
        self.assertFalse(os.path.exists(self.settings))
        self.assertFalse(os.path.exists(self.config_toml))
        self.assertFalse(os.path.exists(self.obsidian_json))


class ParallelRunsTest(BadFilesTestCase):
    def test_parallel_repairs_sharing_a_home_keep_every_vault(self):
        count = 12
        runs = []
        for i in range(count):
            project = self.home.path("project-%d" % i)
            vault = self.home.path("vault-%d" % i)
            os.makedirs(os.path.join(project, ".zelvo"))
            config = json.loads(read_text(self.config))
            config.update(vault_path=vault, project_dir=project)
            self.write(os.path.join(project, ".zelvo", "config.json"), json.dumps(config))
            env = dict(self.home.env)
            runs.append(subprocess.Popen([ZELVO_BIN, "repair"], cwd=project, env=env,
                                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True))
        for run in runs:
            out, err = run.communicate(timeout=120)
            self.assertEqual(run.returncode, 0, out + err)
        vaults = json.loads(read_text(self.obsidian_json))["vaults"].values()
        self.assertEqual(sorted(v["path"] for v in vaults), sorted(self.home.path("vault-%d" % i) for i in range(count)))
        servers = json.loads(read_text(os.path.join(self.claude_home, "mcp.json")))["mcpServers"]
        self.assertIn("zelvo-filesystem", " ".join(servers), servers)

    def test_a_second_run_in_the_same_project_fails_fast(self):
        holder = os.open(self.home.project, os.O_RDONLY | os.O_DIRECTORY)
        self.addCleanup(os.close, holder)
        fcntl.flock(holder, fcntl.LOCK_EX)
        started = time.monotonic()
        result = self.zelvo("repair")
        self.assertLess(time.monotonic() - started, 10)
        self.assertCleanFailure(result, "outro zelvo init ou repair já está em execução em %s; aguarde ele terminar"
                                % self.home.project)
        self.assertEqual(result.stdout, "")
        fcntl.flock(holder, fcntl.LOCK_UN)
        self.assertEqual(self.zelvo("repair").returncode, 0)


@init.needs_root
class InitInPlacesUsersPickTest(init.InitTestCase):
    def test_a_project_under_projects_is_not_protected_knowledge(self):
        self.tools_ready()
        project = os.path.join(self.home.home, "Projects", "app")
        os.makedirs(project)
        first = self.zelvo("init", "--yes", "--supervisor", "Ana", cwd=project)
        self.assertEqual(first.returncode, 0, first.stdout[-3000:] + first.stderr)
        again = self.zelvo("init", "--yes", "--supervisor", "Bia", cwd=project)
        self.assertEqual(again.returncode, 0, again.stdout[-3000:] + again.stderr)
        config = json.loads(read_text(os.path.join(project, ".zelvo", "config.json")))
        self.assertEqual(config["supervisor_name"], "Bia")

    def test_an_unreachable_release_service_leaves_init_finished_without_obsidian(self):
        # The release service is a closed loopback port: every step that does
        # not need Obsidian still runs, and the servers, the configuration and
        # the manifest are all saved.
        self.tools_ready(obsidian=False)
        result = self.zelvo("init", "--yes")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:] + result.stderr)
        final = result.stdout[result.stdout.rindex("Zelvo Ruvek"):]
        self.assertIn("- Obsidian: MISSING\n", final)
        self.assertIn("\nObsidian: não foi possível baixar o Obsidian: ", final)
        self.assertIn("Instale o Obsidian manualmente (https://obsidian.md/download) e rode `zelvo repair`", final)
        self.assertNotIn("--skip-install", final)
        self.assertIn("Há itens pendentes. Execute `zelvo doctor`", final)
        for row in ("Filesystem MCP", "Memory MCP", "Claude", "Codex", "Vault"):
            self.assertIn("- %s: OK\n" % row, final)
        project = self.home.project
        self.assertTrue(os.path.isfile(os.path.join(project, ".zelvo", "config.json")))
        manifest = json.loads(read_text(os.path.join(project, ".zelvo", "manifest.json")))
        self.assertIn(".zelvo/config.json", {entry["path"] for entry in manifest["files"]})
        servers = json.loads(read_text(os.path.join(self.claude_home, "mcp.json")))["mcpServers"]
        self.assertEqual(sorted(servers), ["zelvo-filesystem", "zelvo-memory"])
        codex = read_text(os.path.join(self.codex_home, "config.toml"))
        self.assertIn("[mcp_servers.zelvo_filesystem]", codex)
        self.assertIn("[mcp_servers.zelvo_memory]", codex)
        self.assertFalse(os.path.exists(os.path.join(self.home.home, ".local", "bin", "obsidian.AppImage")))
        doctor = self.zelvo("doctor")
        for row in ("Filesystem MCP", "Memory MCP", "Zelvo Config"):
            self.assertIn(row + "." * (24 - len(row)) + " OK\n", doctor.stdout)

    def test_skipped_installs_say_which_mcp_packages_are_missing(self):
        init.use_fake_programs(self.home, ("node", "npm", "claude", "codex", "obsidian"))
        init.fake_npm_install(self.npm_prefix, init.MEMORY_MCP)
        result = self.zelvo("init", "--yes", "--skip-install")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:] + result.stderr)
        final = result.stdout[result.stdout.rindex("Zelvo Ruvek"):]
        self.assertIn("- Filesystem MCP: MISSING\n", final)
        self.assertIn("- Memory MCP: OK\n", final)
        self.assertIn("\nFilesystem MCP: pacote %s não instalado; instale com `sudo zelvo repair --install-tools`\n"
                      % init.FILESYSTEM_MCP, final)
        self.assertNotIn("Memory MCP: pacote", final)
        self.assertIn("Há itens pendentes.", final)
        self.assertTrue(os.path.isfile(os.path.join(self.home.project, ".zelvo", "manifest.json")))
        # Only npm's list was asked: nothing was installed.
        self.assertEqual(self.install_calls(), [])


class HostileServiceTest(ZelvoTestCase):
    PASSWORD = "senha-forte-1"

    def setUp(self):
        super().setUp()
        self.cloud = FakeCloud()
        self.addCleanup(self.cloud.stop)
        self.home.env["ZELVO_CLOUD_API_URL"] = self.cloud.origin

    def login(self):
        return self.zelvo("login", "--email", "ana@zelvo.dev", "--password", self.PASSWORD)

    def test_texts_of_the_service_reach_the_terminal_without_escape_sequences(self):
        status, _ = self.cloud.api("POST", "/auth/register", {"name": "Ana\x1b]0;pwned\x07\x1b[2J", "email":
                                                              "ana@zelvo.dev", "password": self.PASSWORD})
        self.assertEqual(status, 201)
        logged = self.login()
        self.assertEqual(logged.returncode, 0, logged.stdout + logged.stderr)
        self.assertIn("Usuário: Ana]0;pwned[2J <ana@zelvo.dev>\n", logged.stdout)
        self.cloud.add_fault(path="/auth/me", status=400, contentType="application/json",
                             body=json.dumps({"message": "expirou\x1b]0;título\x07\x1b[H\x1b[2J"}))
        failed = self.zelvo("account")
        self.assertNotIn("\x1b", failed.stdout + failed.stderr)
        self.assertIn("expirou]0;título[H[2J", failed.stdout + failed.stderr)

    def test_a_compressed_answer_cannot_inflate_without_limit(self):
        self.cloud.add_fault(path="/auth/login", status=200, contentType="application/json",
                             contentEncoding="gzip", bodyHex=gzip.compress(b" " * (80 << 20), 9).hex())
        result = self.login()
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("resposta maior que o limite de 64 MiB", result.stderr)

    def test_a_session_file_path_naming_a_folder_keeps_the_folder_mode(self):
        self.cloud.api("POST", "/auth/register", {"name": "Ana", "email": "ana@zelvo.dev", "password": self.PASSWORD})
        folder = self.home.path("sessao")
        os.makedirs(folder, mode=0o755)
        os.chmod(folder, 0o755)
        self.home.env["ZELVO_CLOUD_SESSION_FILE"] = folder
        result = self.login()
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn(folder + " não é um arquivo comum", result.stderr)
        self.assertEqual(os.stat(folder).st_mode & 0o777, 0o755)


class VersionTest(ZelvoTestCase):
    def test_version_names_the_release_and_the_commit(self):
        result = self.zelvo("--version")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertRegex(result.stdout, r"^zelvo \d+\.\d+\.\d+ \([^)\s]+\)\n$")


if __name__ == "__main__":
    unittest.main()
