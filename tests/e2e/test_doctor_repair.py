"""`zelvo doctor` and `zelvo repair` end to end, with fake package managers,
sudo, npm, node, runtimes and Obsidian first (and alone) on PATH."""

import json
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (FakeProgramsTestCase, NOBODY, FakeRelease, ZelvoTestCase, can_drop_privileges, fake_calls,  # noqa: E402
                     fake_npm_install, open_to_everyone, read_text, run_zelvo_wrapped, tmux_available,
                     tmux_kill, tmux_send, tmux_start_zelvo, tmux_wait_exit, tmux_wait_for,
                     use_fake_programs)

FILESYSTEM_MCP = "@modelcontextprotocol/server-filesystem"
MEMORY_MCP = "@modelcontextprotocol/server-memory"
TOOLS = ("node", "npm", "claude", "codex")
ROWS_WITHOUT_OBSIDIAN = ("Permissões", "Package Manager", "Node", "Apt", "Dnf", "Yum", "Pacman", "Snap", "Claude",
                         "Codex", "Obsidian", "Filesystem MCP", "Memory MCP", "Vault", "Claude Config",
                         "Codex Config", "Zelvo Config")
SETSID = shutil.which("setsid") or "/usr/bin/setsid"


INSTALL_TOOLS = "`sudo zelvo repair --install-tools`"
REPAIR = "`zelvo repair`"
NODE_SITE = "instale o Node.js de https://nodejs.org/pt/download"
OBSIDIAN_FIX = ("`sudo zelvo init` ou baixe de https://obsidian.md/download (AppImage em ~/.local/bin/obsidian.AppImage) "
                "e rode `zelvo repair`")


def dotted(name, status, detail="", fix=""):
    """A report line: the name padded with dots to 24 bytes (UTF-8), the
    status, and after " - " the detail and what mends a missing row."""
    line = name + "." * max(0, 24 - len(name.encode("utf-8"))) + " " + status
    tail = detail + ("; " if detail and fix else "") + ("como resolver: " + fix if fix else "")
    return line + (" - " + tail if tail else "")


def report_rows(stdout):
    """(name, status, detail) of each report line."""
    rows = []
    for line in stdout.splitlines():
        name, rest = line.split(".", 1)
        status_and_detail = rest.lstrip(".").lstrip(" ")
        status, _, detail = status_and_detail.partition(" - ")
        rows.append((name, status, detail))
    return rows


class ProjectTestCase(FakeProgramsTestCase):
    PROGRAMS = ()

    def tools_ready(self, obsidian=True):
        use_fake_programs(self.home, TOOLS + ("apt-get", "sudo") + (("obsidian",) if obsidian else ()))
        fake_npm_install(self.npm_prefix, FILESYSTEM_MCP, MEMORY_MCP)

    def prepared(self, *flags):
        """A project prepared by `init --yes` with every tool present."""
        if os.geteuid() != 0:
            self.skipTest("SKIPPED LOUDLY: o projeto é preparado por zelvo init, que exige uid efetivo 0")
        self.tools_ready()
        result = self.zelvo("init", "--yes", *flags)
        self.assertEqual(result.returncode, 0, result.stdout[-3000:] + result.stderr)
        os.unlink(self.home.path("fake.log"))

    def write_config(self, **changes):
        config = {"supervisor_name": "Vael", "techlead_name": "Rade", "backend_name": "Vezezod",
                  "frontend_name": "Reduz", "qa_name": "Vevava", "knowledge_name": "Zazed",
                  "bootloader_name": "Sentinel", "vault_path": self.vault, "agent": "both",
                  "mcp_filesystem": True, "mcp_memory": True, "project_dir": self.home.project}
        config.update(changes)
        os.makedirs(os.path.dirname(self.config), exist_ok=True)
        with open(self.config, "w", encoding="utf-8") as f:
            json.dump(config, f, indent=2)

    def calls(self):
        return fake_calls(self.home.path("fake.log"))

    def install_calls(self):
        """The install calls, each once: a call through sudo is logged by sudo
        and again by the program it starts; as root sudo is never used."""
        calls = [c for c in self.calls() if " install" in c or " update" in c]
        through_sudo = [c for c in calls if c.startswith("sudo ")]
        if calls:
            self.assertEqual(bool(through_sudo), os.geteuid() != 0, calls)
        return [c for c in calls if not c.startswith("sudo ")]

    def assertFailedWith(self, result, message):
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        last = [line for line in result.stderr.splitlines() if line.strip()][-1]
        self.assertEqual(last, message, result.stderr)


class DoctorTest(ProjectTestCase):
    def test_folder_without_configuration(self):
        result = self.zelvo("doctor")
        self.assertFailedWith(result, "doctor encontrou itens ausentes")
        expected = [dotted("Permissões", "OK"),
                    dotted("Package Manager", "MISSING",
                           "nenhum gerenciador detectado; serão usados fallbacks oficiais quando disponíveis",
                           NODE_SITE)]
        # A server missing from a runtime's own file names that file; its
        # package, not installed, comes first: the tool install mends both.
        runtime_files = "%s, %s" % (os.path.join(self.home.env["ZELVO_CLAUDE_HOME"], "mcp.json"),
                                    os.path.join(self.home.env["CODEX_HOME"], "config.toml"))
        details = {"Vault": "not configured",
                   "Filesystem MCP": "pacote %s não instalado; ausente em %s" % (FILESYSTEM_MCP, runtime_files),
                   "Memory MCP": "pacote %s não instalado; ausente em %s" % (MEMORY_MCP, runtime_files)}
        # Every missing row says what mends it.
        fixes = {"Node": INSTALL_TOOLS, "Claude": INSTALL_TOOLS, "Codex": INSTALL_TOOLS, "Obsidian": OBSIDIAN_FIX,
                 "Filesystem MCP": INSTALL_TOOLS, "Memory MCP": INSTALL_TOOLS,
                 "Vault": "`zelvo repair --vault <pasta do Vault>` ou `sudo zelvo init`",
                 "Claude Config": REPAIR, "Codex Config": REPAIR, "Zelvo Config": "`sudo zelvo init`"}
        fixes.update({name: NODE_SITE for name in ("Apt", "Dnf", "Yum", "Pacman", "Snap")})
        expected += [dotted(name, "MISSING", details.get(name, ""), fixes[name]) for name in ROWS_WITHOUT_OBSIDIAN[2:]]
        self.assertEqual(result.stdout.splitlines(), expected)
        # Byte padding: the accented name ends one column short of the others.
        self.assertTrue(result.stdout.startswith("Permissões............. OK\nPackage Manager......... MISSING"))
        self.assertEqual(self.calls(), [], "nada para executar: node, claude e codex não existem")

    def test_eighteen_rows_when_obsidian_is_found_and_a_vault_is_set(self):
        use_fake_programs(self.home, ("obsidian",))
        without_vault = self.zelvo("doctor")
        self.assertEqual([row[0] for row in report_rows(without_vault.stdout)], list(ROWS_WITHOUT_OBSIDIAN))
        result = self.zelvo("doctor", "--vault", "~/Documents/Zelvo")
        self.assertFailedWith(result, "doctor encontrou itens ausentes")
        names = [row[0] for row in report_rows(result.stdout)]
        self.assertEqual(len(names), 18)
        self.assertEqual(names[10:12], ["Obsidian", "Obsidian Vault"])
        self.assertIn(dotted("Obsidian", "OK"), result.stdout.splitlines())
        self.assertIn(dotted("Obsidian Vault", "MISSING", fix=REPAIR), result.stdout.splitlines())

    def test_all_ok_after_init(self):
        self.prepared()
        result = self.zelvo("doctor")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stderr, "")
        rows = report_rows(result.stdout)
        self.assertEqual(len(rows), 18)
        for name, status, detail in rows:
            # A Debian system uses apt: the other managers are not missing there.
            if name in ("Dnf", "Yum", "Pacman", "Snap"):
                self.assertEqual((name, status, detail), (name, "SKIP", "não usado neste sistema (Apt)"))
            else:
                self.assertEqual((name, status, detail), (name, "OK", ""), "detalhes de OK nunca aparecem")
        # The programs are asked at once, so in no fixed order; each once.
        self.assertCountEqual(self.calls(), ["node -v", "claude --version", "codex --version",
                                             "npm list -g %s --depth=0" % FILESYSTEM_MCP,
                                             "npm list -g %s --depth=0" % MEMORY_MCP])

    def test_missing_non_blocking_rows_do_not_fail(self):
        self.prepared()
        for manager in ("apt-get", "sudo"):
            os.unlink(os.path.join(self.bin, manager))
        result = self.zelvo("doctor")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        lines = result.stdout.splitlines()
        self.assertIn(dotted("Package Manager", "MISSING",
                             "nenhum gerenciador detectado; serão usados fallbacks oficiais quando disponíveis",
                             NODE_SITE), lines)
        for name in ("Apt", "Dnf", "Yum", "Pacman", "Snap"):
            self.assertIn(dotted(name, "MISSING", fix=NODE_SITE), lines)

    def test_node_that_fails_shows_the_error(self):
        self.prepared()
        self.home.env.update({"FAKE_NODE_EXIT": "3", "FAKE_NODE_STDERR": "node: libnode.so ausente"})
        result = self.zelvo("doctor")
        self.assertFailedWith(result, "doctor encontrou itens ausentes")
        self.assertIn(dotted("Node", "MISSING", "exit status 3: node: libnode.so ausente", INSTALL_TOOLS),
                      result.stdout.splitlines())
        failing = [row for row in report_rows(result.stdout) if row[1] == "MISSING"]
        self.assertEqual([row[0] for row in failing], ["Node"])

    def test_runtime_choice_skips_the_other_runtime(self):
        self.prepared("--runtime", "claude")
        os.unlink(os.path.join(self.bin, "codex"))
        result = self.zelvo("doctor")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        lines = result.stdout.splitlines()
        self.assertIn(dotted("Codex", "SKIP"), lines)
        self.assertIn(dotted("Codex Config", "SKIP"), lines)
        self.assertIn(dotted("Claude Config", "OK"), lines)
        self.assertEqual(len(lines), 18)

    def test_vault_override(self):
        self.prepared()
        other = self.home.path("outro-vault")
        result = self.zelvo("doctor", "--vault", other)
        self.assertFailedWith(result, "doctor encontrou itens ausentes")
        lines = result.stdout.splitlines()
        self.assertIn(dotted("Vault", "MISSING", fix=REPAIR), lines)
        self.assertIn(dotted("Obsidian Vault", "MISSING", fix=REPAIR), lines)
        self.assertFalse(os.path.exists(other), "doctor não cria nada")

    @unittest.skipUnless(can_drop_privileges(), "precisa de root e setpriv para rodar como outro usuário")
    def test_project_without_write_permission(self):
        open_to_everyone(self.home.root)
        os.chmod(self.home.project, 0o755)
        result = run_zelvo_wrapped(NOBODY, ["doctor"], home=self.home)
        self.assertFailedWith(result, "doctor encontrou itens ausentes")
        self.assertEqual(result.stdout.splitlines()[0],
                         dotted("Permissões", "MISSING", "diretório do projeto sem permissão de escrita",
                                "`sudo chown -R \"$USER\": %s`" % self.home.project))
        self.assertEqual(os.listdir(self.home.project), [], "a sonda de escrita não deixa nada")


class RepairTest(ProjectTestCase):
    REPAIR_LINES = ["Repairing Vault structure...", "Repairing Obsidian vault registration...",
                    "Repairing Claude Code configuration...", "Repairing Codex configuration...",
                    "Repairing MCP configuration...", "Repair complete."]

    def test_rewrites_what_is_missing_and_keeps_what_changed(self):
        self.prepared()
        manifest = os.path.join(self.home.project, ".zelvo", "manifest.json")
        manifest_before = read_text(manifest)
        claude_md = os.path.join(self.claude_home, "CLAUDE.md")
        with open(claude_md, "a", encoding="utf-8") as f:
            f.write("\nminha anotação\n")
        removed = [os.path.join(self.vault, "AI", "START.md"), os.path.join(self.claude_home, "agents", "qa.md"),
                   os.path.join(self.claude_home, "mcp.json"), os.path.join(self.codex_home, "AGENTS.md"),
                   self.config, self.obsidian_json]
        for path in removed:
            os.unlink(path)

        # Without its configuration the project has no vault path: say which.
        result = self.zelvo("repair")
        self.assertFailedWith(result, "caminho do Vault é obrigatório")
        self.assertEqual(result.stdout, "")

        result = self.zelvo("repair", "--vault", self.vault)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout.splitlines(), self.REPAIR_LINES)
        for path in removed:
            self.assertTrue(os.path.isfile(path), path)
        self.assertIn("minha anotação", read_text(claude_md), "sem --force o arquivo existente fica")
        self.assertEqual(read_text(manifest), manifest_before, "repair não abre sessão de escrita")
        self.assertFalse(os.path.exists(os.path.join(self.home.project, ".zelvo", "backups")))
        self.assertCountEqual(self.calls(), ["claude --version", "codex --version"])
        self.assertEqual(json.loads(read_text(self.config))["vault_path"], self.vault)

        forced = self.zelvo("repair", "--force")
        self.assertEqual(forced.returncode, 0, forced.stdout + forced.stderr)
        self.assertNotIn("minha anotação", read_text(claude_md))

    def test_stops_at_the_readiness_check_after_vault_and_obsidian(self):
        use_fake_programs(self.home, ("obsidian",))
        self.write_config(agent="claude")
        result = self.zelvo("repair")
        self.assertFailedWith(result, "Claude Code foi instalado/configurado, mas o comando `claude` ainda não "
                                      "está disponível no PATH")
        self.assertEqual(result.stdout.splitlines(), self.REPAIR_LINES[:2])
        self.assertTrue(os.path.isfile(os.path.join(self.vault, "AI", "START.md")))
        self.assertIn(self.vault, read_text(self.obsidian_json))
        self.assertFalse(os.path.exists(self.claude_home))

    def test_install_tools_with_yes(self):
        use_fake_programs(self.home, ("apt-get", "sudo"))
        release = FakeRelease("ok")
        self.addCleanup(release.stop)
        self.home.env["ZELVO_GITHUB_API_URL"] = release.url
        result = self.zelvo("repair", "--install-tools", "--yes", "--vault", self.vault)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(self.install_calls(), [
            "apt-get update", "apt-get install -y nodejs npm", "npm install -g @anthropic-ai/claude-code",
            "npm install -g @openai/codex", "npm install -g %s %s" % (FILESYSTEM_MCP, MEMORY_MCP)])
        out = result.stdout
        self.assertEqual(out.count("\n\nConfirmação automática aplicada por --yes.\n"), 4)
        self.assertIn("Repairing Vault structure...\nInstalação necessária:\n- Ferramenta: Node.js\n- Método: Apt\n"
                      "- Permissões: pode exigir administrador/sudo\n- Comandos/ações:\n  sudo apt-get update\n"
                      "  sudo apt-get install -y nodejs npm\n\nConfirmação automática aplicada por --yes.\n", out)
        self.assertIn("added 1 package: @openai/codex\n", out, "saída das instalações no terminal")
        self.assertTrue(out.endswith("Repairing MCP configuration...\nRepair complete.\n"), out)
        self.assertNotIn("Obsidian", out)
        self.assertEqual(release.requests(), [], "repair não instala o Obsidian")

    @unittest.skipUnless(can_drop_privileges(), "precisa de root e setpriv para rodar como outro usuário")
    def test_install_tools_as_a_user_go_through_sudo(self):
        use_fake_programs(self.home, ("apt-get", "sudo"))
        open_to_everyone(self.home.root)
        result = run_zelvo_wrapped(NOBODY, ["repair", "--install-tools", "--yes", "--vault", self.vault],
                                   home=self.home)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        calls = [c for c in self.calls() if " install" in c or " update" in c]
        self.assertEqual(calls[:4], ["sudo apt-get update", "apt-get update", "sudo apt-get install -y nodejs npm",
                                     "apt-get install -y nodejs npm"])
        self.assertFalse([c for c in self.calls() if c.startswith("sudo npm")], "npm nunca com sudo")

    @unittest.skipUnless(can_drop_privileges(), "precisa de root e setpriv para rodar como outro usuário")
    def test_install_tools_as_a_user_without_sudo(self):
        use_fake_programs(self.home, ("apt-get",))
        open_to_everyone(self.home.root)
        result = run_zelvo_wrapped(NOBODY, ["repair", "--install-tools", "--yes", "--vault", self.vault],
                                   home=self.home)
        self.assertFailedWith(result, "permissões elevadas são necessárias para executar apt-get; rode "
                                      "`sudo zelvo init` ou instale manualmente")
        self.assertEqual(self.install_calls(), [])

    @unittest.skipUnless(can_drop_privileges(), "precisa de root e setpriv para rodar como outro usuário")
    def test_npm_refused_for_want_of_rights_says_to_use_sudo(self):
        # npm's global folder belongs to root: npm exits 243 (EACCES).
        use_fake_programs(self.home, ("node", "npm", "claude"))
        self.home.env.update({"FAKE_NPM_FAIL_ON": "install", "FAKE_NPM_EXIT": "243",
                              "FAKE_NPM_STDERR": "npm ERR! code EACCES"})
        open_to_everyone(self.home.root)
        result = run_zelvo_wrapped(NOBODY, ["repair", "--install-tools", "--yes", "--vault", self.vault],
                                   home=self.home)
        self.assertFailedWith(result, "sem permissão para instalar @openai/codex com npm (exit status 243); a "
                                      "instalação precisa de permissões administrativas: rode com sudo "
                                      "(`sudo zelvo repair --install-tools`)")

    @unittest.skipUnless(can_drop_privileges(), "precisa de root e setpriv para rodar como outro usuário")
    def test_vault_folder_without_write_permission(self):
        open_to_everyone(self.home.root)
        locked = self.home.path("vault-travado")
        os.makedirs(locked)
        os.chmod(locked, 0o755)
        result = run_zelvo_wrapped(NOBODY, ["repair", "--vault", locked], home=self.home)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn("Permission denied", result.stderr.strip().splitlines()[-1])
        self.assertEqual(result.stdout.splitlines(), ["Repairing Vault structure..."])
        self.assertFalse(os.path.exists(self.config))

    def test_install_tools_without_yes_and_without_a_terminal(self):
        use_fake_programs(self.home, ("apt-get", "sudo"))
        result = run_zelvo_wrapped([SETSID, "-w"], ["repair", "--install-tools", "--vault", self.vault],
                                   home=self.home)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn("- Ferramenta: Node.js\n", result.stdout)
        self.assertIn("nenhum terminal interativo disponível", result.stderr.strip().splitlines()[-1])
        self.assertEqual(self.install_calls(), [])


@unittest.skipUnless(tmux_available(), "SKIPPED LOUDLY: tmux não está instalado; a confirmação no terminal "
                                       "não foi testada")
class RepairInTerminalTest(ProjectTestCase):
    def test_each_plan_is_confirmed_and_a_refusal_cancels(self):
        use_fake_programs(self.home, ("apt-get", "sudo"))
        t = tmux_start_zelvo(self.home, ["repair", "--install-tools", "--vault", self.vault], height=40)
        self.addCleanup(tmux_kill, t)
        tmux_wait_for(t, "? Prosseguir com esta instalação? (S/n)")
        tmux_send(t, "Enter")
        screen = tmux_wait_for(t, "- Ferramenta: Claude Code")
        self.assertIn("- Ferramenta: Node.js", screen)
        tmux_wait_for(t, "? Prosseguir com esta instalação? (S/n)")
        tmux_send(t, "n", literal=True)
        tmux_send(t, "Enter")
        screen = tmux_wait_for(t, "instalação cancelada: Claude Code")
        self.assertEqual(tmux_wait_exit(t), 1, screen)
        self.assertEqual(self.install_calls(), ["apt-get update", "apt-get install -y nodejs npm"])


if __name__ == "__main__":
    unittest.main()
