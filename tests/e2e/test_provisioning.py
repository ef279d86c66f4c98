"""A fresh machine's provisioning, end to end: the vault, its Obsidian
registration, the Claude Code and Codex CLI teams and the MCP configuration,
read back by the programs that use them (sh, a JSON reader, tomllib and the
real Codex CLI)."""

import json
import os
import stat
import subprocess
import sys
import tomllib
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

ROLES = ("supervisor", "techlead", "backend", "frontend", "qa", "knowledge", "bootloader")
HOOKS = (("SessionStart", "session-start"), ("UserPromptSubmit", "user-prompt-submit"), ("Stop", "stop"))
# A vault path that must reach every file exactly: a double quote, a
# backslash, a single quote, a dollar sign and letters outside ASCII.
TRICKY_VAULT = "Cofre \"Ação\" \\ d'Ávila $HOME 日本"


class ProvisioningTestCase(unittest.TestCase):
    def setUp(self):
        if not harness.PROVISION_DRIVER or not os.access(harness.PROVISION_DRIVER, os.X_OK):
            self.fail("the provision_driver fixture is not built (ZELVO_BUILD_DIR=%r)" % harness.BUILD_DIR)
        self.home = harness.TempHome()
        self.addCleanup(self.home.cleanup)
        self.claude = self.home.env["ZELVO_CLAUDE_HOME"]
        self.codex = self.home.env["CODEX_HOME"]
        self.vault = self.home.path(TRICKY_VAULT)

    def provision(self, *args, ok=True):
        done = harness.run_provision(self.home, "--vault", self.vault, *args)
        if ok:
            self.assertEqual(done.returncode, 0, done.stderr)
        return done

    def read(self, *parts):
        with open(os.path.join(*parts), encoding="utf-8") as f:
            return f.read()

    def read_toml(self, *parts):
        with open(os.path.join(*parts), "rb") as f:
            return tomllib.load(f)

    def read_json(self, *parts):
        return json.loads(self.read(*parts))

    def write(self, path, text, mode=None):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        if mode is not None:
            os.chmod(path, mode)


class FreshMachine(ProvisioningTestCase):
    def test_every_reader_accepts_what_was_written(self):
        done = self.provision("--supervisor", "Maria Clara", "--qa", "Quésia \"Q\"")
        self.assertIn("claude completo: sim", done.stdout)
        self.assertIn("codex completo: sim", done.stdout)

        # The vault and its Obsidian registration.
        self.assertTrue(os.path.isfile(os.path.join(self.vault, "AI", "START.md")))
        registry = self.read_json(self.home.env["ZELVO_OBSIDIAN_CONFIG_DIR"], "obsidian.json")
        self.assertIn(self.vault, [entry["path"] for entry in registry["vaults"].values()])

        # Claude Code: settings.json with the supervisor and three hooks that
        # run under sh and exit 0.
        settings = self.read_json(self.claude, "settings.json")
        self.assertEqual(settings["agent"], "maria-clara")
        self.assertEqual(settings["theme"], "dark")
        self.assertIs(settings["skipDangerousModePermissionPrompt"], True)
        self.assertEqual(sorted(settings["hooks"]), sorted(event for event, _ in HOOKS))
        for event, name in HOOKS:
            script = os.path.join(self.claude, "hooks", name + ".sh")
            self.assertEqual(settings["hooks"][event],
                             [{"hooks": [{"command": "'%s'" % script, "type": "command"}]}])
            self.assertEqual(stat.S_IMODE(os.stat(script).st_mode), 0o755)
            for run in (["sh", script], ["sh", "-c", settings["hooks"][event][0]["hooks"][0]["command"]]):
                ran = subprocess.run(run, capture_output=True, text=True, timeout=30)
                self.assertEqual(ran.returncode, 0, ran.stderr)
                self.assertTrue(ran.stdout.strip())
                self.assertEqual(ran.stderr, "")
        self.assertIn("Maria Clara", self.read(self.claude, "hooks", "session-start.sh"))
        self.assertTrue(self.read(self.claude, "agents", "supervisor.md").startswith("---\nname: maria-clara\n"))

        # Claude Code: mcp.json with the two servers pointed at the vault.
        self.assertEqual(self.read_json(self.claude, "mcp.json"), {"mcpServers": {
            "zelvo-filesystem": {"type": "stdio", "command": "npx",
                                 "args": ["-y", "@modelcontextprotocol/server-filesystem", self.vault]},
            "zelvo-memory": {"type": "stdio", "command": "npx", "args": ["-y", "@modelcontextprotocol/server-memory"],
                             "env": {"MEMORY_FILE_PATH": self.vault + "/AI/Memory/mcp-memory.jsonl"}},
        }})

        # Codex CLI: seven agent files that tomllib reads as exactly three keys.
        for role in ROLES:
            agent = self.read_toml(self.codex, "agents", role + ".toml")
            self.assertEqual(sorted(agent), ["description", "developer_instructions", "name"], role)
            self.assertTrue(agent["description"].strip(), role)
            self.assertTrue(agent["developer_instructions"].endswith("\n"), role)
            self.assertEqual(len(self.read(self.codex, "agents", role + ".toml").splitlines()), 3, role)
        self.assertEqual(self.read_toml(self.codex, "agents", "supervisor.toml")["name"], "Maria Clara")
        self.assertEqual(self.read_toml(self.codex, "agents", "qa.toml")["name"], "Quésia \"Q\"")
        self.assertIn("Maria Clara", self.read_toml(self.codex, "agents", "supervisor.toml")["developer_instructions"])

        # Codex CLI: config.toml with both servers and their time-outs.
        servers = self.read_toml(self.codex, "config.toml")["mcp_servers"]
        self.assertEqual(servers["zelvo_filesystem"]["args"][2], self.vault)
        self.assertEqual(servers["zelvo_memory"]["env"]["MEMORY_FILE_PATH"],
                         self.vault + "/AI/Memory/mcp-memory.jsonl")

    def test_a_second_run_changes_nothing(self):
        self.provision("--cloud-agents")
        files = ("settings.json", "mcp.json")
        first = [self.read(self.claude, name) for name in files] + [self.read(self.codex, "config.toml")]
        self.provision("--cloud-agents")
        again = [self.read(self.claude, name) for name in files] + [self.read(self.codex, "config.toml")]
        self.assertEqual(again, first)
        self.assertEqual(first[2].count("# zelvo-ruvek:start"), 1)
        self.assertEqual(first[2].count("# zelvo-ruvek-cloud-agents:start"), 1)

    def test_users_configuration_is_kept_and_linked_files_stay_links(self):
        dotfiles = self.home.path("dotfiles")
        user_toml = 'model = "o3"\n\n[mcp_servers.meu]\ncommand = "meu-servidor"\n'
        self.write(os.path.join(dotfiles, "config.toml"), user_toml, 0o600)
        self.write(os.path.join(dotfiles, "settings.json"), json.dumps({
            "model": "opus",
            "hooks": {"PreToolUse": [{"matcher": "Bash", "hooks": [{"type": "command", "command": "audit"}]}]},
        }), 0o640)
        self.write(os.path.join(dotfiles, "mcp.json"), json.dumps({"mcpServers": {"meu": {"command": "x"}}}), 0o600)
        os.makedirs(self.claude)
        os.makedirs(self.codex)
        os.symlink(os.path.join(dotfiles, "config.toml"), os.path.join(self.codex, "config.toml"))
        os.symlink(os.path.join(dotfiles, "settings.json"), os.path.join(self.claude, "settings.json"))
        os.symlink(os.path.join("..", "..", "dotfiles", "mcp.json"), os.path.join(self.claude, "mcp.json"))

        self.provision()
        for link, mode in ((os.path.join(self.codex, "config.toml"), 0o600),
                           (os.path.join(self.claude, "settings.json"), 0o640),
                           (os.path.join(self.claude, "mcp.json"), 0o600)):
            self.assertTrue(os.path.islink(link), link)
            self.assertEqual(stat.S_IMODE(os.stat(link).st_mode), mode, link)
        self.assertEqual(sorted(os.listdir(dotfiles)), ["config.toml", "mcp.json", "settings.json"])

        config = self.read(dotfiles, "config.toml")
        self.assertTrue(config.startswith(user_toml + "\n# zelvo-ruvek:start\n"), config)
        parsed = tomllib.loads(config)
        self.assertEqual(parsed["model"], "o3")
        self.assertEqual(parsed["mcp_servers"]["meu"], {"command": "meu-servidor"})
        settings = self.read_json(dotfiles, "settings.json")
        self.assertEqual(settings["model"], "opus")
        self.assertEqual(settings["hooks"]["PreToolUse"][0]["hooks"][0]["command"], "audit")
        self.assertEqual(settings["agent"], "vael")
        self.assertEqual(sorted(self.read_json(dotfiles, "mcp.json")["mcpServers"]),
                         ["meu", "zelvo-filesystem", "zelvo-memory"])

    def test_bad_existing_files_are_reported_and_left_alone(self):
        cases = (
            (os.path.join(self.claude, "settings.json"), '{"agent": ', "settings.json do Claude inválido: "),
            (os.path.join(self.claude, "mcp.json"), "[1, 2]", "mcp.json do Claude inválido: "),
        )
        for path, content, message in cases:
            with self.subTest(path=path):
                self.write(path, content)
                done = self.provision(ok=False)
                self.assertEqual(done.returncode, 1)
                self.assertIn(message, done.stderr)
                self.assertEqual(self.read(path), content)
                os.remove(path)

    def test_only_the_chosen_runtime_is_configured(self):
        self.provision("--agent", "codex", "--no-filesystem")
        self.assertFalse(os.path.exists(self.claude))
        servers = self.read_toml(self.codex, "config.toml")["mcp_servers"]
        self.assertEqual(sorted(servers), ["zelvo_memory"])


class RealCodexCLI(ProvisioningTestCase):
    """The real Codex CLI, from the npm registry, reads the written config.toml."""

    def setUp(self):
        super().setUp()
        self.codex_cli = harness.npm_peer("@openai/codex", "codex")

    def mcp_get(self, name):
        done = subprocess.run([self.codex_cli, "mcp", "get", name, "--json"], env=self.home.env,
                              capture_output=True, text=True, timeout=120)
        self.assertEqual(done.returncode, 0, "codex mcp get %s: %s" % (name, done.stderr))
        return json.loads(done.stdout)

    def test_codex_reads_the_servers_as_written(self):
        self.write(os.path.join(self.codex, "config.toml"), 'model = "o3"\n\n[mcp_servers.meu]\ncommand = "meu"\n')
        self.provision("--cloud-agents")
        memory_file = self.vault + "/AI/Memory/mcp-memory.jsonl"
        expected = {
            "zelvo_filesystem": ("npx", ["-y", "@modelcontextprotocol/server-filesystem", self.vault], None),
            "zelvo_memory": ("npx", ["-y", "@modelcontextprotocol/server-memory"], {"MEMORY_FILE_PATH": memory_file}),
            "zelvo_cloud_agents": ("zelvo", ["mcp-cloud", "serve"], None),
        }
        for name, (command, args, env) in expected.items():
            with self.subTest(server=name):
                server = self.mcp_get(name)
                self.assertEqual(server["name"], name)
                transport = server["transport"]
                self.assertEqual(transport["type"], "stdio")
                self.assertEqual(transport["command"], command)
                self.assertEqual(transport["args"], args)
                self.assertEqual(transport.get("env") or None, env)
                self.assertEqual(server["startup_timeout_sec"], 20)
                self.assertEqual(server["tool_timeout_sec"], 120)
        # The user's own server is still there for Codex too.
        self.assertEqual(self.mcp_get("meu")["transport"]["command"], "meu")


if __name__ == "__main__":
    unittest.main(verbosity=2)
