"""`zelvo init` end to end without a terminal: --yes, --non-interactive,
--dry-run, --resume and bad input, with fake package managers, sudo, npm,
runtimes, Obsidian and a fake release service first (and alone) on PATH."""

import json
import os
import stat
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (FakeProgramsTestCase, NOBODY, ROOT_WITHOUT_OVERRIDE, FakeRelease, ZelvoTestCase,  # noqa: E402
                     can_drop_privileges, fake_calls, fake_npm_install, init_logs, open_to_everyone,
                     read_text, run_zelvo_wrapped, use_fake_programs)

FILESYSTEM_MCP = "@modelcontextprotocol/server-filesystem"
MEMORY_MCP = "@modelcontextprotocol/server-memory"
TOOLS = ("node", "npm", "claude", "codex")
# init refuses to run without administrative rights: every run that gets past
# that check needs the tests to run as root.
needs_root = unittest.skipUnless(os.geteuid() == 0, "SKIPPED LOUDLY: zelvo init exige uid efetivo 0; rode os "
                                                    "testes como root para testá-lo além da recusa")
INSTALL_WORDS = ("install", "update", "-S")


class InitTestCase(FakeProgramsTestCase):
    """A temporary home whose PATH holds only the fake programs of PROGRAMS."""

    PROGRAMS = ("apt-get", "sudo")

    # --- the world ---

    def tools_ready(self, obsidian=True):
        """Node, npm, both runtimes and both MCP packages already there."""
        use_fake_programs(self.home, TOOLS + (("obsidian",) if obsidian else ()))
        fake_npm_install(self.npm_prefix, FILESYSTEM_MCP, MEMORY_MCP)

    def release(self, mode="ok"):
        service = FakeRelease(mode)
        self.addCleanup(service.stop)
        self.home.env["ZELVO_GITHUB_API_URL"] = service.url
        return service

    # --- what happened ---

    def calls(self):
        return fake_calls(self.home.path("fake.log"))

    def install_calls(self):
        return [c for c in self.calls() if any(w in c.split()[1:] for w in INSTALL_WORDS)]

    def only_log(self, project=None):
        logs = init_logs(project or self.home.project)
        self.assertEqual(len(logs), 1, logs)
        return read_text(logs[0])

    def assertFailedWith(self, result, message):
        self.assertEqual(result.returncode, 1, result.stdout[-3000:] + result.stderr)
        last = [line for line in result.stderr.splitlines() if line.strip()][-1]
        self.assertEqual(last, message, result.stderr)

    def assertErrorDrawnAndLogged(self, result, message):
        """After the screen exists an error is drawn under "Erro" and logged."""
        tail = result.stdout[result.stdout.rindex("Zelvo Ruvek"):]
        self.assertIn("Erro\n", tail)
        self.assertIn(message, tail)
        self.assertIn(" ERRO: " + message + "\n", self.only_log())

    def assertStatusRow(self, stdout, row, value, screen="last"):
        """The status table row of the last screen drawn."""
        part = stdout[stdout.rindex("Status:"):]
        self.assertIn("- %s: %s\n" % (row, value), part)


@needs_root
class InitWithYesTest(InitTestCase):
    """--yes confirms every plan automatically and installs through the fakes."""

    def test_existing_runtime_files_get_zelvos_servers_and_keep_the_rest(self):
        self.release("ok")
        claude = os.path.join(self.home.env["ZELVO_CLAUDE_HOME"], "mcp.json")
        codex = os.path.join(self.home.env["CODEX_HOME"], "config.toml")
        os.makedirs(os.path.dirname(claude), exist_ok=True)
        os.makedirs(os.path.dirname(codex), exist_ok=True)
        user_toml = 'model = "o3"\n\n[mcp_servers.meu]\ncommand = "meu-servidor"\n'
        with open(codex, "w") as f:
            f.write(user_toml)
        with open(claude, "w") as f:
            json.dump({"mcpServers": {"meu": {"command": "meu-servidor"}}}, f)
        result = self.zelvo("init", "--yes")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:] + result.stderr)
        toml = read_text(codex)
        self.assertTrue(toml.startswith(user_toml), toml)
        self.assertIn("[mcp_servers.zelvo_filesystem]", toml)
        self.assertIn("[mcp_servers.zelvo_memory]", toml)
        servers = json.loads(read_text(claude))["mcpServers"]
        self.assertEqual(sorted(servers), ["meu", "zelvo-filesystem", "zelvo-memory"])
        final = result.stdout[result.stdout.rindex("Zelvo Ruvek"):]
        for row in ("Filesystem MCP", "Memory MCP"):
            self.assertIn("- %s: OK\n" % row, final)
        # The files were updated after a backup, and the manifest says so.
        manifest = json.loads(read_text(os.path.join(self.home.project, ".zelvo", "manifest.json")))
        owned = {e["path"]: e for e in manifest["files"] if e["path"] in (claude, codex)}
        self.assertEqual({e["action"] for e in owned.values()}, {"merge-owned"}, owned)
        for entry in owned.values():
            self.assertTrue(os.path.exists(os.path.join(self.home.project, entry["backup"])), entry)

    def test_safe_keeps_existing_runtime_files_and_the_status_says_so(self):
        self.release("ok")
        codex = os.path.join(self.home.env["CODEX_HOME"], "config.toml")
        os.makedirs(os.path.dirname(codex), exist_ok=True)
        with open(codex, "w") as f:
            f.write('model = "o3"\n')
        result = self.zelvo("init", "--yes", "--safe")
        self.assertEqual(read_text(codex), 'model = "o3"\n')
        final = result.stdout[result.stdout.rindex("Zelvo Ruvek"):]
        self.assertIn("- Filesystem MCP: MISSING - %s\n" % codex, final)
        self.assertIn("- Memory MCP: MISSING - %s\n" % codex, final)

    def test_installs_everything_configures_and_validates(self):
        release = self.release("ok")
        result = self.zelvo("init", "--yes")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:] + result.stderr)

        # As root no sudo is used, though the plan text still says it.
        self.assertEqual(self.install_calls(), [
            "apt-get update",
            "apt-get install -y nodejs npm",
            "npm install -g @anthropic-ai/claude-code",
            "npm install -g @openai/codex",
            "npm install -g %s %s" % (FILESYSTEM_MCP, MEMORY_MCP),
        ])
        self.assertFalse([c for c in self.calls() if c.startswith("sudo")], self.calls())

        out = result.stdout
        for plan in ("Node.js", "Claude Code", "Codex CLI", "MCPs Zelvo", "Obsidian"):
            self.assertIn("Etapa 7/8 - %s\n" % plan, out)
            self.assertIn("- Ferramenta: %s\n" % plan, out)
        self.assertEqual(out.count("\n\nConfirmação automática aplicada por --yes.\n"), 5)
        self.assertIn("Instalação necessária:\n- Ferramenta: Node.js\n- Método: Apt\n"
                      "- Permissões: pode exigir administrador/sudo\n- Comandos/ações:\n"
                      "  sudo apt-get update\n  sudo apt-get install -y nodejs npm\n\n"
                      "Confirmação automática aplicada por --yes.\n", out)
        self.assertIn("- Método: npm global\n- Permissões: usuário atual\n- Comandos/ações:\n"
                      "  npm install -g @openai/codex\n- Instala o pacote oficial do Codex CLI via npm.\n", out)
        self.assertIn("  npm install -g %s %s\n" % (FILESYSTEM_MCP, MEMORY_MCP), out)
        self.assertIn("- Método: AppImage oficial\n", out)
        self.assertIn("  chmod +x %s\n" % self.appimage, out)
        # Installer output goes to the log only.
        self.assertNotIn("added 1 package", out)

        final = out[out.rindex("Zelvo Ruvek"):]
        self.assertIn("Instalação concluída\n\nVault: %s\nRuntime: Claude + Codex\nLog: " % self.vault, final)
        for row in ("Node", "Claude", "Codex", "Obsidian", "Filesystem MCP", "Memory MCP", "Vault"):
            self.assertIn("- %s: OK\n" % row, final)
        self.assertIn("- Runtime: Claude + Codex\n", final)
        self.assertIn("\nTudo pronto. Vamos começar?\n", final)
        self.assertNotIn("Há itens pendentes", final)

        # The Obsidian AppImage from the release service, executable, linked.
        self.assertTrue(os.stat(self.appimage).st_mode & stat.S_IXUSR)
        self.assertEqual(os.readlink(os.path.join(os.path.dirname(self.appimage), "obsidian")), self.appimage)
        asked = [(r["path"], r["user_agent"]) for r in release.requests()]
        self.assertEqual(asked[0], ("/repos/obsidianmd/obsidian-releases/releases/latest", "ZelvoRuvek/1.0"))
        self.assertEqual(asked[1], ("/download/Obsidian-1.5.3.AppImage", "ZelvoRuvek/1.0"))

        # What init wrote.
        config = json.loads(read_text(os.path.join(self.home.project, ".zelvo", "config.json")))
        self.assertEqual((config["vault_path"], config["agent"], config["supervisor_name"]), (self.vault, "both", "Vael"))
        manifest = json.loads(read_text(os.path.join(self.home.project, ".zelvo", "manifest.json")))
        targets = {entry["path"] for entry in manifest["files"]}
        self.assertIn(os.path.join(self.claude_home, "CLAUDE.md"), targets)
        self.assertIn(".zelvo/config.json", targets)
        self.assertTrue(os.path.isfile(os.path.join(self.vault, "AI", "START.md")))
        self.assertTrue(os.path.isfile(os.path.join(self.claude_home, "agents", "supervisor.md")))
        self.assertIn(FILESYSTEM_MCP, read_text(os.path.join(self.claude_home, "mcp.json")))
        self.assertIn(MEMORY_MCP, read_text(os.path.join(self.codex_home, "config.toml")))
        vaults = json.loads(read_text(self.obsidian_json))["vaults"]
        self.assertEqual([v["path"] for v in vaults.values()], [self.vault])

        log = self.only_log()
        for line in ("Iniciando zelvo init em %s\n" % self.home.project, "Log persistente: ",
                     "Diagnóstico inicial:\n", "Node.................... MISSING\n",
                     "Vault gerado/configurado em %s\n" % self.vault, "added 1 package: @openai/codex\n",
                     "\nResumo de escrita:\n", "Claude: OK - 2.0.0 (Claude Code)\n",
                     "Codex: OK - codex-cli 0.50.0\n", "Node: OK - v20.11.0\n", "Zelvo Config: OK\n"):
            self.assertIn(line, log)

        doctor = self.zelvo("doctor")
        self.assertEqual(doctor.returncode, 0, doctor.stdout + doctor.stderr)
        self.assertIn("Claude.................. OK\n", doctor.stdout)

    def test_verbose_shows_tool_output_and_the_write_summary_on_screen(self):
        self.tools_ready()
        os.unlink(os.path.join(self.bin, "codex"))
        result = self.zelvo("init", "--yes", "--verbose")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:] + result.stderr)
        self.assertIn("added 1 package: @openai/codex\n", result.stdout)
        self.assertIn("\nResumo de escrita:\n", result.stdout)
        self.assertIn("added 1 package: @openai/codex\n", self.only_log())

    def test_runtime_codex_leaves_claude_alone(self):
        self.tools_ready()
        os.unlink(os.path.join(self.bin, "claude"))
        result = self.zelvo("init", "--yes", "--runtime", "codex")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:] + result.stderr)
        self.assertStatusRow(result.stdout, "Claude", "SKIP")
        self.assertStatusRow(result.stdout, "Runtime", "Codex")
        self.assertFalse(os.path.exists(self.claude_home), "nenhum arquivo do Claude Code, nem o mcp.json")
        self.assertFalse(os.path.exists(os.path.join(self.home.home, ".claude.json")))
        self.assertTrue(os.path.isfile(os.path.join(self.codex_home, "AGENTS.md")))
        self.assertIn(FILESYSTEM_MCP, read_text(os.path.join(self.codex_home, "config.toml")))
        self.assertFalse([c for c in self.calls() if c.startswith("claude") or "claude-code" in c], self.calls())
        self.assertIn("Runtime: Codex\n", result.stdout[result.stdout.rindex("Zelvo Ruvek"):])

    def test_both_mcp_switches_off_configure_no_server(self):
        use_fake_programs(self.home, TOOLS + ("obsidian",))
        result = self.zelvo("init", "--yes", "--mcp-filesystem=false", "--mcp-memory=false")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:] + result.stderr)
        self.assertStatusRow(result.stdout, "Filesystem MCP", "SKIP")
        self.assertStatusRow(result.stdout, "Memory MCP", "SKIP")
        self.assertFalse([c for c in self.calls() if c.startswith("npm")], self.calls())
        self.assertFalse(os.path.exists(os.path.join(self.claude_home, "mcp.json")))
        codex_config = os.path.join(self.codex_home, "config.toml")
        self.assertFalse(os.path.exists(codex_config) and "modelcontextprotocol" in read_text(codex_config))
        config = json.loads(read_text(os.path.join(self.home.project, ".zelvo", "config.json")))
        self.assertEqual((config["mcp_filesystem"], config["mcp_memory"]), (False, False))


@needs_root
class InitNonInteractiveTest(InitTestCase):
    def test_default_vault_is_created_and_obsidian_is_never_installed(self):
        self.tools_ready(obsidian=False)
        release = self.release("ok")
        result = self.zelvo("init", "--non-interactive")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:] + result.stderr)
        self.assertTrue(os.path.isfile(os.path.join(self.vault, "AI", "Index.md")))
        self.assertEqual(release.requests(), [])
        self.assertFalse(os.path.exists(self.appimage))
        self.assertEqual(self.install_calls(), [])
        # Obsidian is missing and blocking, so the end says so and asks nothing.
        final = result.stdout[result.stdout.rindex("Zelvo Ruvek"):]
        self.assertIn("- Obsidian: MISSING\n", final)
        self.assertIn("\n\nHá itens pendentes. Execute `zelvo doctor` após instalar/configurar as dependências "
                      "ausentes.\n", final)
        self.assertNotIn("Tudo pronto", final)

    def test_a_needed_confirmation_fails_without_installing(self):
        message = "confirmação interativa indisponível para instalar Node.js"
        result = self.zelvo("init", "--non-interactive")
        self.assertFailedWith(result, message)
        self.assertErrorDrawnAndLogged(result, message)
        self.assertIn("Etapa 7/8 - Node.js\n", result.stdout)
        self.assertIn("- Ferramenta: Node.js\n", result.stdout)
        self.assertNotIn("Confirmação automática", result.stdout)
        self.assertEqual(self.install_calls(), [])
        self.assertFalse(os.path.exists(os.path.join(self.home.project, ".zelvo", "manifest.json")))

    def test_skip_install_still_requires_the_runtime_on_path(self):
        use_fake_programs(self.home, ("node", "npm", "codex"))
        result = self.zelvo("init", "--non-interactive", "--skip-install", "--runtime", "claude")
        self.assertFailedWith(result, "Claude Code foi instalado/configurado, mas o comando `claude` ainda não está "
                                      "disponível no PATH")
        self.assertEqual(self.install_calls(), [])

    def test_a_runtime_that_fails_to_start_is_not_ready(self):
        self.tools_ready()
        self.home.env.update({"FAKE_CODEX_FAIL_ON": "--version", "FAKE_CODEX_EXIT": "7"})
        result = self.zelvo("init", "--non-interactive", "--skip-install", "--runtime", "codex")
        self.assertFailedWith(result, "Codex CLI foi encontrado, mas ainda não executa corretamente: exit status 7: "
                                      "codex: falha simulada em --version")


@needs_root
class InitDryRunTest(InitTestCase):
    def test_changes_nothing_but_the_log(self):
        use_fake_programs(self.home, ("apt-get", "sudo", "obsidian"))
        release = self.release("ok")
        result = self.zelvo("init", "--dry-run", "--yes")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:] + result.stderr)

        tree = sorted(os.path.relpath(os.path.join(folder, name), self.home.project)
                      for folder, dirs, files in os.walk(self.home.project) for name in dirs + files)
        self.assertEqual(tree[:2], [".zelvo", ".zelvo/logs"])
        self.assertEqual(len(tree), 3, tree)
        self.assertFalse(os.path.exists(self.vault), "um Vault ausente não é criado em dry-run")
        for folder in (self.claude_home, self.codex_home, os.path.dirname(self.obsidian_json), self.npm_prefix):
            self.assertFalse(os.path.exists(folder), folder)
        self.assertEqual(self.install_calls(), [])
        self.assertEqual(release.requests(), [])

        self.assertStatusRow(result.stdout, "Instalação", "dry-run")
        final = result.stdout[result.stdout.rindex("Zelvo Ruvek"):]
        self.assertIn("Dry-run concluído\n", final)
        log = self.only_log()
        self.assertIn("Dry-run: instalações externas serão apenas diagnosticadas.\n", log)
        self.assertIn("\nResumo dry-run:\n", log)
        self.assertIn("- dry-run-create-file %s (append)\n" % os.path.join(self.claude_home, "CLAUDE.md"), log)
        self.assertIn("- dry-run-create-file .zelvo/config.json (append)\n", log)
        self.assertNotIn("Resumo de escrita", log)


RESUMED_SETUP = {"supervisor_name": "Aurora", "techlead_name": "Rade", "backend_name": "Vezezod",
                 "frontend_name": "Reduz", "qa_name": "Vevava", "knowledge_name": "Zazed",
                 "bootloader_name": "Sentinel", "agent": "codex", "mcp_filesystem": True, "mcp_memory": False}


class InitResumeTest(InitTestCase):
    def write_resume(self, folder, ident, content):
        path = os.path.join(folder, ".zelvo", "resume", ident + ".json")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(content if isinstance(content, str) else json.dumps(content, indent=2))
        return path

    def test_bad_resume_ids_and_files(self):
        self.write_resume(self.home.project, "quebrado", "{ isto não é JSON")
        self.write_resume(self.home.project, "tipos", json.dumps({"options": {"force": "sim"}}))
        resume_dir = os.path.join(self.home.project, ".zelvo", "resume")
        cases = (
            ("   ", "id de resume é obrigatório"),
            ("../fora", "id de resume inválido: ../fora"),
            ("sumido", None),
            ("quebrado", "arquivo de resume inválido %s/quebrado.json: " % resume_dir),
            ("tipos", "arquivo de resume inválido %s/tipos.json: campo \"force\" com tipo inválido" % resume_dir),
        )
        for ident, message in cases:
            with self.subTest(resume=ident):
                result = self.zelvo("init", "--resume", ident)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                last = result.stderr.strip().splitlines()[-1]
                if message is None:
                    self.assertIn("sumido.json", last)
                else:
                    self.assertTrue(last.startswith(message), last)
                self.assertEqual(init_logs(self.home.project), [], "erros antes da tela não criam log")
                self.assertNotIn("Zelvo Ruvek", result.stdout)

    @needs_root
    def test_resume_runs_in_the_named_project_and_asks_nothing(self):
        self.tools_ready()
        other = self.home.path("outro-projeto")
        os.makedirs(other)
        vault = self.home.path("vault-retomado")
        os.makedirs(vault)
        self.write_resume(self.home.project, "20260101-101010", {
            "id": "20260101-101010",
            "created_at": "2026-01-01T10:10:10Z",
            "project_dir": other,
            "stage": "install",
            "setup": dict(RESUMED_SETUP, vault_path=vault, project_dir=other),
            "options": {"runtime": "both", "force": False, "safe": False, "dry_run": False,
                        "skip_install": True, "verbose": False, "mcp_filesystem": True, "mcp_memory": True},
            "pending": ["codex"],
        })
        # No terminal at all: any question would fail the run.
        result = self.zelvo("init", "--resume", "20260101-101010", "--runtime", "claude", input="")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:] + result.stderr)

        self.assertEqual(init_logs(self.home.project), [])
        log = self.only_log(other)
        self.assertIn("Iniciando zelvo init em %s\n" % other, log)
        self.assertIn("Retomando instalação a partir da sessão 20260101-101010\n", log)
        config = json.loads(read_text(os.path.join(other, ".zelvo", "config.json")))
        self.assertEqual((config["agent"], config["vault_path"], config["supervisor_name"], config["mcp_memory"]),
                         ("codex", vault, "Aurora", False))
        self.assertFalse(os.path.exists(os.path.join(self.home.project, ".zelvo", "config.json")))
        self.assertIn("Aurora", read_text(os.path.join(self.codex_home, "agents", "supervisor.toml")))
        self.assertFalse(os.path.exists(self.claude_home))
        self.assertEqual(self.install_calls(), [], "skip_install do arquivo vale")
        self.assertStatusRow(result.stdout, "Memory MCP", "SKIP")

    @needs_root
    def test_relative_project_folder_is_taken_from_the_current_one(self):
        self.tools_ready()
        nested = os.path.join(self.home.project, "sub", "dir")
        os.makedirs(nested)
        vault = self.home.path("vault-retomado")
        self.write_resume(self.home.project, "relativo", {
            "project_dir": "sub/dir",
            "setup": dict(RESUMED_SETUP, vault_path=vault),
            "options": {"dry_run": True},
        })
        result = self.zelvo("init", "--resume", "relativo")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:] + result.stderr)
        self.assertIn("Iniciando zelvo init em %s\n" % nested, self.only_log(nested))
        self.assertFalse(os.path.exists(os.path.join(nested, "sub")), "sub/dir não é lido a partir de sub/dir")
        self.assertIn("Dry-run concluído\n", result.stdout)

    @needs_root
    def test_resumed_setup_is_checked_before_anything_is_written(self):
        self.tools_ready()
        vault = self.home.path("vault-retomado")
        os.makedirs(vault)
        self.write_resume(self.home.project, "sem-nomes", {
            "setup": {"vault_path": vault, "agent": "codex", "mcp_filesystem": False, "mcp_memory": False},
            "options": {"skip_install": True},
        })
        message = "sessão de resume sem-nomes inválida: nome do agente Supervisor é obrigatório"
        result = self.zelvo("init", "--resume", "sem-nomes")
        self.assertFailedWith(result, message)
        self.assertErrorDrawnAndLogged(result, message)
        self.assertEqual(os.listdir(vault), [], "nada do Vault foi escrito")
        self.assertFalse(os.path.exists(self.codex_home), "nenhum agente sem nome foi escrito")

    def test_resume_modes_are_checked_like_flags(self):
        self.write_resume(self.home.project, "modos", {"options": {"force": True, "safe": True}})
        result = self.zelvo("init", "--resume", "modos")
        self.assertFailedWith(result, "use apenas um modo: --force ou --safe")
        self.assertEqual(init_logs(self.home.project), [])


class InitBadInputTest(InitTestCase):
    def test_force_with_safe_fails_before_any_log(self):
        result = self.zelvo("init", "--force", "--safe", "--yes")
        self.assertFailedWith(result, "use apenas um modo: --force ou --safe")
        self.assertFalse(os.path.exists(os.path.join(self.home.project, ".zelvo")))
        self.assertEqual(self.calls(), [])

    @needs_root
    def test_invalid_runtime(self):
        for flag in ("--runtime", "--agent"):
            with self.subTest(flag=flag):
                result = self.zelvo("init", "--yes", flag, "gemini")
                self.assertFailedWith(result, 'escolha de runtime inválida "gemini"; use claude, codex ou both')
                self.assertIn("ERRO: escolha de runtime inválida", read_text(init_logs(self.home.project)[-1]))
        self.assertEqual(self.install_calls(), [])

    @needs_root
    def test_vault_that_is_a_file(self):
        target = self.home.path("vault.txt")
        with open(target, "w") as f:
            f.write("não sou pasta\n")
        result = self.zelvo("init", "--yes", "--vault", target)
        self.assertFailedWith(result, "caminho não é um diretório")
        self.assertErrorDrawnAndLogged(result, "caminho não é um diretório")
        self.assertEqual(read_text(target), "não sou pasta\n")
        self.assertEqual(self.install_calls(), [])

    @unittest.skipUnless(can_drop_privileges(), "precisa de root e setpriv para tirar a permissão de escrita")
    def test_vault_folder_without_write_permission(self):
        self.tools_ready()
        locked = self.home.path("vault-travado")
        os.makedirs(locked)
        os.chmod(locked, 0o555)
        result = run_zelvo_wrapped(ROOT_WITHOUT_OVERRIDE, ["init", "--yes", "--vault", locked], home=self.home)
        self.assertEqual(result.returncode, 1, result.stdout[-3000:] + result.stderr)
        last = result.stderr.strip().splitlines()[-1]
        self.assertTrue(last.startswith("open %s/.zelvo-write-check-" % locked), last)
        self.assertIn("Permission denied", last)
        self.assertIn("ERRO: open %s/.zelvo-write-check-" % locked, self.only_log())
        self.assertEqual(os.listdir(locked), [])

    @needs_root
    def test_failing_package_manager(self):
        self.home.env["FAKE_APT_GET_FAIL_ON"] = "install"
        result = self.zelvo("init", "--yes")
        self.assertFailedWith(result, "exit status 1")
        self.assertEqual(self.install_calls(), ["apt-get update", "apt-get install -y nodejs npm"])
        self.assertFalse(os.path.exists(os.path.join(self.bin, "node")))
        self.assertStatusRow(result.stdout[:result.stdout.rindex("Erro\n")], "Node", "verificando")
        log = self.only_log()
        self.assertIn("apt-get: falha simulada em install\n", log)
        self.assertIn("ERRO: exit status 1\n", log)
        doctor = self.zelvo("doctor")
        self.assertIn("Node.................... MISSING - como resolver: `sudo zelvo repair --install-tools`\n",
                      doctor.stdout)

    @needs_root
    def test_failing_npm_install_counts_nothing_as_installed(self):
        use_fake_programs(self.home, ("node", "npm", "claude", "obsidian"))
        self.home.env["FAKE_NPM_FAIL_ON"] = "@openai/codex"
        result = self.zelvo("init", "--yes")
        self.assertFailedWith(result, "exit status 1")
        self.assertFalse(os.path.exists(os.path.join(self.npm_prefix, "bin", "codex")))
        self.assertIn("npm install -g @openai/codex", self.install_calls())
        self.assertIn("npm: falha simulada em @openai/codex\n", self.only_log())
        self.assertFalse(os.path.exists(os.path.join(self.home.project, ".zelvo", "manifest.json")))
        doctor = self.zelvo("doctor")
        self.assertIn("Codex................... MISSING - como resolver: `sudo npm install -g @openai/codex` ou "
                      "`sudo zelvo repair --install-tools`\n", doctor.stdout)

    @needs_root
    def test_no_usable_package_manager(self):
        for programs in (("sudo",), ("sudo", "snap")):
            with self.subTest(programs=programs):
                for name in os.listdir(self.bin):
                    os.unlink(os.path.join(self.bin, name))
                use_fake_programs(self.home, programs)
                result = self.zelvo("init", "--yes")
                self.assertFailedWith(result, "nenhum gerenciador de pacotes suportado foi encontrado para "
                                              "instalar Node.js")
                self.assertEqual(self.install_calls(), [])

    @needs_root
    def test_release_service_failures_leave_no_obsidian_and_init_goes_on(self):
        service = None
        cases = (
            ("release-404", "falha ao consultar releases Obsidian: HTTP 404"),
            ("release-500", "falha ao consultar releases Obsidian: HTTP 500"),
            ("garbage", None),
            ("no-appimage", "não foi encontrado instalador oficial do Obsidian para linux/amd64"),
            ("asset-404", None),
            ("truncated", None),
            ("wrong-digest", None),
        )
        self.tools_ready(obsidian=False)
        service = self.release("ok")
        prefix = "Obsidian: não foi possível baixar o Obsidian: "
        advice = (". Instale o Obsidian manualmente (https://obsidian.md/download) e rode `zelvo repair` para "
                  "registrar o Vault nele")
        for mode, message in cases:
            with self.subTest(mode=mode):
                service.set_mode(mode)
                result = self.zelvo("init", "--yes")
                self.assertEqual(result.returncode, 0, result.stdout[-3000:] + result.stderr)
                final = result.stdout[result.stdout.rindex("Zelvo Ruvek"):]
                line = [line for line in final.splitlines() if line.startswith(prefix)]
                self.assertEqual(len(line), 1, final)
                self.assertTrue(line[0].endswith(advice), line[0])
                self.assertNotIn("--skip-install", final)
                cause = line[0][len(prefix):-len(advice)]
                if message:
                    self.assertEqual(cause, message)
                if mode == "asset-404":
                    self.assertTrue(cause.startswith("falha ao baixar http://127.0.0.1:"), cause)
                    self.assertTrue(cause.endswith("/download/Obsidian-1.5.3.AppImage: HTTP 404"), cause)
                self.assertIn("Etapa 7/8 - Obsidian\n", result.stdout)
                self.assertIn("- Obsidian: MISSING\n", final)
                self.assertIn("Há itens pendentes.", final)
                log = read_text(init_logs(self.home.project)[-1])
                self.assertIn("Falha na instalação de obsidian: " + line[0][len("Obsidian: "):] + "\n", log)
                self.assertIn("Pendente: " + line[0] + "\n", log)
                local_bin = os.path.dirname(self.appimage)
                left = os.listdir(local_bin) if os.path.isdir(local_bin) else []
                self.assertEqual(left, [], "nada meio baixado fica para trás")
                doctor = self.zelvo("doctor")
                self.assertIn("Obsidian................ MISSING - como resolver: `sudo zelvo init` ou baixe de "
                              "https://obsidian.md/download (AppImage em ~/.local/bin/obsidian.AppImage) e rode "
                              "`zelvo repair`\n", doctor.stdout)

    def test_refused_without_administrative_rights(self):
        # As root the run is made as nobody; otherwise the tests' own user will do.
        if os.geteuid() == 0 and not can_drop_privileges():
            self.skipTest("SKIPPED LOUDLY: setpriv ausente; a recusa sem root não foi testada")
        wrapper = NOBODY if os.geteuid() == 0 else []
        open_to_everyone(self.home.root)
        message = ("permissões administrativas são obrigatórias para executar `zelvo init`; "
                   "execute `sudo zelvo init`")
        for extra in ([], ["--dry-run"], ["--yes", "--skip-install"]):
            with self.subTest(flags=extra):
                result = run_zelvo_wrapped(wrapper, ["init"] + extra, home=self.home)
                self.assertFailedWith(result, message)
                out = result.stdout
                self.assertIn("Etapa 1/8 - Diagnóstico inicial\n", out)
                self.assertIn("Etapa 2/8 - Permissões e segurança\n", out)
                self.assertNotIn("Etapa 3/8", out)
                self.assertIn("\nZELVO RUVEK\n", out)
                self.assertIn("- Permissões: ADMIN\n", out)
                self.assertIn("Erro\n\n" + message, out)
                log = read_text(init_logs(self.home.project)[-1])
                for line in ("Diagnóstico inicial:\n", "Permissões elevadas..... não\n", "sudo disponível......... sim\n",
                             "Apt..................... OK\n",
                             "ERRO: " + message + "\n"):
                    self.assertIn(line, log)
        self.assertEqual(self.calls(), [])
        self.assertFalse(os.path.exists(self.vault))


if __name__ == "__main__":
    unittest.main()
