"""The real Claude Code CLI (from the npm registry) sees what `zelvo init` and
`zelvo repair` registered: its MCP servers in ~/.claude.json (or in
$CLAUDE_CONFIG_DIR/.claude.json), the file Claude Code itself created kept
whole, and a settings.json its own doctor accepts. zelvo's folders are left
at their defaults (no ZELVO_CLAUDE_HOME), where Claude Code reads them; node,
npm, the runtimes zelvo checks, sudo, apt-get and Obsidian stay fake.
Skipped, loudly, when the registry cannot be reached."""

import json
import os
import stat
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import (SOURCE_DIR, FakeProgramsTestCase, ModelStandIn, fake_npm_install, read_text,  # noqa: E402
                     use_fake_programs)

FILESYSTEM_MCP = "@modelcontextprotocol/server-filesystem"
MEMORY_MCP = "@modelcontextprotocol/server-memory"
FAKE_TOOLS = ("node", "npm", "claude", "codex", "apt-get", "sudo", "obsidian")
# Claude Code run for a look at its configuration only: no updater, no
# telemetry, no model (a closed port answers for it).
CLAUDE_ENV = {"DISABLE_AUTOUPDATER": "1", "DISABLE_TELEMETRY": "1", "DISABLE_ERROR_REPORTING": "1",
              "CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC": "1", "ANTHROPIC_API_KEY": "sk-ant-standin"}


class ClaudeCodeTestCase(FakeProgramsTestCase):
    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("SKIPPED LOUDLY: zelvo init exige uid efetivo 0; o Claude Code real não foi testado")
        self.real_claude = harness.real_claude_code()
        super().setUp()
        # The user's way: Claude Code's folder where Claude Code looks for it.
        del self.home.env["ZELVO_CLAUDE_HOME"]
        self.claude_home = os.path.join(self.home.home, ".claude")
        self.user_config = os.path.join(self.home.home, ".claude.json")
        use_fake_programs(self.home, FAKE_TOOLS)
        fake_npm_install(self.npm_prefix, FILESYSTEM_MCP, MEMORY_MCP)
        self.home.env["ANTHROPIC_BASE_URL"] = "http://127.0.0.1:%d" % harness.closed_port()

    def claude(self, *args):
        env = dict(self.home.env)
        env.update(CLAUDE_ENV)
        done = subprocess.run([self.real_claude] + list(args), cwd=self.home.project, env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=120)
        self.assertEqual(done.returncode, 0, "claude %s: %s%s" % (" ".join(args), done.stdout, done.stderr))
        return done.stdout

    def init(self, *flags):
        result = self.zelvo("init", "--yes", "--vault", self.vault, *flags)
        self.assertEqual(result.returncode, 0, result.stdout[-3000:] + result.stderr)

    def read_json(self, path):
        return json.loads(read_text(path))

    def assertListsZelvoServers(self):
        listed = self.claude("mcp", "list")
        self.assertNotIn("No MCP servers configured", listed)
        self.assertRegex(listed, r"(?m)^zelvo-filesystem: npx -y %s %s" % (FILESYSTEM_MCP, self.vault))
        self.assertRegex(listed, r"(?m)^zelvo-memory: npx -y %s" % MEMORY_MCP)
        memory = self.claude("mcp", "get", "zelvo-memory")
        self.assertIn("Scope: User config", memory)
        self.assertIn("MEMORY_FILE_PATH=%s/AI/Memory/mcp-memory.jsonl\n" % self.vault, memory)


class ClaudeCodeSeesZelvo(ClaudeCodeTestCase):
    def test_servers_are_listed_and_claude_codes_own_file_is_kept(self):
        # Claude Code creates its file first, as on a machine where it ran.
        self.assertIn("No MCP servers configured", self.claude("mcp", "list"))
        before = self.read_json(self.user_config)
        self.assertIn("userID", before)
        self.init()
        self.assertListsZelvoServers()
        after = self.read_json(self.user_config)
        for key, value in before.items():
            if key != "mcpServers":
                self.assertEqual(after.get(key), value, key)
        self.assertEqual(stat.S_IMODE(os.stat(self.user_config).st_mode), 0o600)
        # mcp.json is still written as before.
        self.assertEqual(sorted(self.read_json(os.path.join(self.claude_home, "mcp.json"))["mcpServers"]),
                         ["zelvo-filesystem", "zelvo-memory"])

        # A server the user removed with Claude Code comes back with repair;
        # the doctor counted it as configured meanwhile (mcp.json has it).
        self.claude("mcp", "remove", "zelvo-memory", "-s", "user")
        self.assertNotIn("zelvo-memory", self.claude("mcp", "list"))
        doctor = self.zelvo("doctor")
        self.assertRegex(doctor.stdout, r"(?m)^Memory MCP\.+ OK", doctor.stdout + doctor.stderr)
        repair = self.zelvo("repair")
        self.assertEqual(repair.returncode, 0, repair.stdout + repair.stderr)
        self.assertListsZelvoServers()

    def test_claude_doctor_finds_no_invalid_settings(self):
        self.init()
        settings = os.path.join(self.claude_home, "settings.json")
        report = self.claude("doctor")
        self.assertIn("Claude Code doctor", report)
        self.assertNotIn("Invalid settings", report)
        self.assertNotIn(settings, report)
        # The same doctor does see a broken hook, so its silence means something.
        broken = self.read_json(settings)
        broken["hooks"]["Stop"] = "não é uma lista"
        with open(settings, "w", encoding="utf-8") as f:
            json.dump(broken, f)
        report = self.claude("doctor")
        self.assertIn("Invalid settings", report)
        self.assertIn(settings, report)

    def test_claude_config_dir_receives_the_folder_and_the_servers(self):
        moved = self.home.path("claude-config")
        self.home.env["CLAUDE_CONFIG_DIR"] = moved
        self.init()
        self.assertListsZelvoServers()
        self.assertTrue(os.path.isfile(os.path.join(moved, "settings.json")))
        self.assertTrue(os.path.isfile(os.path.join(moved, "agents", "supervisor.md")))
        self.assertFalse(os.path.exists(self.user_config))
        self.assertFalse(os.path.exists(self.claude_home))


MCP_SERVER_STANDIN = os.path.join(SOURCE_DIR, "tests", "fixtures", "model_standin", "mcp_server_standin.py")


class ClaudeCodeOffersThePersonasTheirTools(ClaudeCodeTestCase):
    """The personas' front matter as the real Claude Code reads it: the tools
    it offers the model in the supervisor's session (the main agent,
    settings.json) include the subagent tool and both zelvo servers' tools.
    The servers zelvo registered are pointed at a stand-in MCP server, so no
    package is fetched."""

    def test_the_supervisor_can_delegate_and_reach_the_vault(self):
        self.init()
        config = self.read_json(self.user_config)
        for name in ("zelvo-filesystem", "zelvo-memory"):
            config["mcpServers"][name] = {"type": "stdio", "command": sys.executable,
                                          "args": [MCP_SERVER_STANDIN, name]}
        config["hasCompletedOnboarding"] = True
        with open(self.user_config, "w", encoding="utf-8") as f:
            json.dump(config, f)
        standin = ModelStandIn(self.home.path("standin"), default="Pronto.")
        self.addCleanup(standin.stop)
        self.home.env.update(standin.claude_env())
        self.claude("-p", "Leia o Vault.")
        offered = set()
        for request in standin.requests():
            if request["path"].split("?")[0] == "/v1/messages" and isinstance(request["body"], dict):
                offered.update(tool.get("name") for tool in request["body"].get("tools") or [])
        self.assertTrue(offered, "nenhuma chamada ao modelo registrada")
        for tool in ("Agent", "Read", "Write", "Bash", "mcp__zelvo-filesystem__read_file",
                     "mcp__zelvo-memory__read_file"):
            self.assertIn(tool, offered)


if __name__ == "__main__":
    unittest.main(verbosity=2)
