"""The interactive `zelvo init` in a real terminal (tmux): every question from
the agent names to the final screen, the install plans, the conflicts met by
a second and a third run, and interruption with Ctrl+C."""

import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (FakeRelease, ZelvoTestCase, fake_calls, init_logs,  # noqa: E402
                     read_text, tmux_available, tmux_capture, tmux_kill, tmux_send, tmux_start_zelvo,
                     tmux_wait_exit, tmux_wait_for, use_fake_programs)

FILESYSTEM_MCP = "@modelcontextprotocol/server-filesystem"
NAMES = ("Supervisor", "Tech Lead", "Backend", "Frontend", "QA", "Knowledge", "Bootloader")
DIR_OPTIONS = ("[M] Mesclar", "[I] Ignorar", "[R] Renomear", "[A] Aplicar mesclar para todos", "[N] Ignorar todos")
FILE_OPTIONS = ("[S] Substituir", "[I] Ignorar", "[R] Renomear", "[A] Aplicar substituir para todos",
                "[N] Ignorar todos")
WAIT = 15.0


@unittest.skipUnless(tmux_available(), "SKIPPED LOUDLY: tmux não está instalado; o init interativo não foi testado")
@unittest.skipUnless(os.geteuid() == 0, "SKIPPED LOUDLY: zelvo init exige uid efetivo 0; o init interativo não "
                                        "foi testado")
class InteractiveInitTest(ZelvoTestCase):
    def setUp(self):
        super().setUp()
        # Node, npm and Claude Code are there; Codex, the MCP packages and
        # Obsidian are installed after confirmation.
        self.bin = use_fake_programs(self.home, ("node", "npm", "claude", "apt-get", "sudo"))
        self.release = FakeRelease("ok")
        self.addCleanup(self.release.stop)
        self.home.env["ZELVO_GITHUB_API_URL"] = self.release.url
        self.vault = self.home.path("meu-vault")
        self.claude_home = self.home.env["ZELVO_CLAUDE_HOME"]
        self.config = os.path.join(self.home.project, ".zelvo", "config.json")

    # --- driving the terminal ---

    def start(self):
        t = tmux_start_zelvo(self.home, ["init"], height=60)
        self.addCleanup(tmux_kill, t)
        return t

    def wait(self, t, text):
        return tmux_wait_for(t, text, timeout=WAIT)

    def answer(self, t, question, text=None):
        """Waits for a question, types `text` (nothing: the default) and Enter."""
        screen = self.wait(t, "? " + question)
        if text:
            tmux_send(t, text, literal=True)
        tmux_send(t, "Enter")
        return screen

    def choose(self, t, question, options, default, wanted):
        """Moves from the default option to the wanted one and picks it."""
        screen = self.wait(t, "› " + default)
        self.assertIn("? " + question, screen)
        steps = options.index(wanted) - options.index(default)
        for _ in range(abs(steps)):
            tmux_send(t, "Down" if steps > 0 else "Up")
        self.wait(t, "› " + wanted)
        tmux_send(t, "Enter")
        return screen

    def answer_setup(self, t, vault_exists):
        """The agent names (Supervisor typed, the rest defaults), the vault,
        the runtime (default: both) and the MCP choice (Memory unticked)."""
        screen = self.answer(t, "Nome do agente Supervisor: (Vael)", "Aurora")
        self.assertIn("Etapa 3/8 - Agentes", screen)
        for name, default in zip(NAMES[1:], ("Rade", "Vezezod", "Reduz", "Vevava", "Zazed", "Sentinel")):
            self.answer(t, "Nome do agente %s: (%s)" % (name, default))
        screen = self.answer(t, "Caminho do Vault Obsidian: (%s)" % os.path.join(self.home.home, "Documents", "Zelvo"),
                             self.vault)
        self.assertIn("Etapa 4/8 - Vault", screen)
        if not vault_exists:
            screen = self.answer(t, "Vault não existe. Deseja criar? (S/n)")
            self.assertIn("Caminho: %s\n" % self.vault, screen)
            self.assertIn("- Vault: não encontrado\n", screen)
        screen = self.choose(t, "Qual runtime deseja configurar?", ("Claude", "Codex", "Ambos"), "Ambos", "Ambos")
        self.assertIn("Etapa 5/8 - Runtime", screen)
        screen = self.wait(t, "› [x] Filesystem MCP")
        self.assertIn("? Zelvo pode instalar automaticamente:", screen)
        self.assertIn("Etapa 6/8 - MCP", screen)
        tmux_send(t, "Down")
        tmux_send(t, "Space")
        self.wait(t, "› [ ] Memory MCP")
        tmux_send(t, "Enter")
        screen = self.answer(t, "Prosseguir? (S/n)")
        self.assertIn("- Runtime: Claude + Codex\n", screen)

    def confirm_plan(self, t, tool, answer=None):
        screen = self.wait(t, "- Ferramenta: %s\n" % tool)
        self.assertIn("Etapa 7/8 - %s\n" % tool, screen)
        self.answer(t, "Prosseguir com esta instalação? (S/n)", answer)
        return screen

    def conflict(self, t, kind, path, wanted, protected=False):
        """Answers the conflict about `path` ("pasta" or "arquivo")."""
        title = "Conflito de pasta" if kind == "pasta" else "Conflito de arquivo"
        options = DIR_OPTIONS if kind == "pasta" else FILE_OPTIONS
        default = options[0] if kind == "pasta" else options[1]
        screen = self.wait(t, "› " + default)
        self.assertIn("Etapa 7/8 - %s\n" % title, screen)
        heading = "Pasta já existe:" if kind == "pasta" else "Arquivo já existe:"
        self.assertIn("%s\n\n%s\n" % (heading, path), screen)
        notice = ("Esta pasta está em uma área de conhecimento protegido." if kind == "pasta"
                  else "Este arquivo está em uma área de conhecimento protegido.")
        self.assertEqual(notice in screen, protected, screen)
        self.choose(t, "O que deseja fazer?", options, default, wanted)
        return screen

    def finish(self, t, status=0):
        tmux_wait_for(t, "[fim do comando:", timeout=WAIT)
        screen = tmux_capture(t)
        self.assertEqual(tmux_wait_exit(t), status, screen)
        return screen

    def calls(self):
        return fake_calls(self.home.path("fake.log"))

    # --- the runs ---

    def first_run(self):
        t = self.start()
        self.answer_setup(t, vault_exists=False)
        screen = self.answer(t, "Deseja instalar automaticamente? (S/n)")
        self.assertIn("Obsidian não encontrado.\n", screen)
        self.assertIn("Etapa 6/8 - MCP e Obsidian", screen)
        self.assertIn("- Filesystem MCP: selecionado\n- Memory MCP: SKIP\n", screen)
        # The vault folder was just created, so writing its template meets it.
        self.conflict(t, "pasta", self.vault, "[A] Aplicar mesclar para todos")
        screen = self.confirm_plan(t, "Codex CLI")
        self.assertIn("  npm install -g @openai/codex\n", screen)
        self.confirm_plan(t, "Obsidian")
        screen = self.confirm_plan(t, "MCPs Zelvo")
        self.assertIn("  npm install -g %s\n" % FILESYSTEM_MCP, screen)
        self.wait(t, "Tudo pronto. Vamos começar?")
        return self.finish(t)

    def test_first_run_from_the_first_question_to_the_final_screen(self):
        screen = self.first_run()
        self.assertIn("Instalação concluída\n\nVault: %s\nRuntime: Claude + Codex\nLog: " % self.vault, screen)
        self.assertIn("- Memory MCP: SKIP\n", screen)
        self.assertIn("- Codex: OK\n", screen)

        config = json.loads(read_text(self.config))
        self.assertEqual((config["supervisor_name"], config["vault_path"], config["agent"], config["mcp_filesystem"],
                          config["mcp_memory"]), ("Aurora", self.vault, "both", True, False))
        self.assertIn("Aurora", read_text(os.path.join(self.claude_home, "agents", "supervisor.md")))
        self.assertTrue(os.path.isfile(os.path.join(self.vault, "AI", "START.md")))
        installs = [c for c in self.calls() if " install" in c]
        self.assertEqual(installs, ["npm install -g @openai/codex", "npm install -g %s" % FILESYSTEM_MCP])
        log = read_text(init_logs(self.home.project)[-1])
        self.assertIn("Pergunta seleção: Qual runtime deseja configurar?\n", log)
        self.assertIn("Pergunta confirmação: Prosseguir com esta instalação?\n", log)
        self.assertIn("Final: Instalação concluída\n", log)

    def test_later_runs_meet_the_existing_folders_and_files(self):
        self.first_run()
        memory_page = os.path.join(self.vault, "AI", "Memory", "patterns.md")
        claude_md = os.path.join(self.claude_home, "CLAUDE.md")
        qa_md = os.path.join(self.claude_home, "agents", "qa.md")
        for path in (memory_page, claude_md, qa_md):
            with open(path, "a", encoding="utf-8") as f:
                f.write("\nnota minha\n")

        # Second run: merge the first folder, then every folder; replace the
        # protected memory page after confirming; ignore every later file.
        t = self.start()
        self.answer_setup(t, vault_exists=True)
        self.conflict(t, "pasta", os.path.join(self.vault, "AI"), "[M] Mesclar")
        self.conflict(t, "pasta", os.path.join(self.vault, "AI", "Context"), "[A] Aplicar mesclar para todos",
                      protected=True)
        self.conflict(t, "arquivo", memory_page, "[S] Substituir", protected=True)
        screen = self.wait(t, "? Deseja continuar? (s/N)")
        self.assertIn("Etapa 7/8 - Conhecimento protegido\n", screen)
        self.assertIn("ATENÇÃO\n\nVocê está prestes a sobrescrever conhecimento existente.\n"
                      "Essa ação pode causar perda de memória e documentação.\n\n%s\n" % memory_page, screen)
        tmux_send(t, "s", literal=True)
        tmux_send(t, "Enter")
        self.conflict(t, "arquivo", claude_md, "[N] Ignorar todos")
        screen = self.finish(t)
        self.assertIn("Instalação concluída", screen)
        self.assertNotIn("nota minha", read_text(memory_page))
        self.assertIn("nota minha", read_text(claude_md))
        self.assertIn("nota minha", read_text(qa_md), "depois de [N] nenhum arquivo é substituído nem perguntado")
        manifest = json.loads(read_text(os.path.join(self.home.project, ".zelvo", "manifest.json")))
        actions = {entry["path"]: (entry["strategy"], entry["action"]) for entry in manifest["files"]}
        self.assertEqual(actions[memory_page], ("replace", "replace"))
        self.assertEqual(actions[claude_md], ("preserve", "preserve-existing"))
        self.assertEqual(actions[qa_md], ("preserve", "preserve-existing"))
        backups = os.path.join(self.home.project, ".zelvo", "backups")
        saved = [os.path.join(folder, name) for folder, _, files in os.walk(backups) for name in files]
        self.assertEqual(len(saved), 1, saved)
        self.assertIn("nota minha", read_text(saved[0]))

        # Third run: ignore every folder; nothing inside them is asked or written.
        with open(memory_page, "a", encoding="utf-8") as f:
            f.write("\nnota nova\n")
        t = self.start()
        self.answer_setup(t, vault_exists=True)
        self.conflict(t, "pasta", os.path.join(self.vault, "AI"), "[N] Ignorar todos")
        screen = self.finish(t)
        self.assertIn("Instalação concluída", screen)
        self.assertIn("nota nova", read_text(memory_page))
        self.assertIn("nota minha", read_text(claude_md))
        manifest = json.loads(read_text(os.path.join(self.home.project, ".zelvo", "manifest.json")))
        self.assertIn(("preserve", "preserve-directory"), [(e["strategy"], e["action"]) for e in manifest["files"]])

    def test_declining_the_setup_or_a_plan_cancels(self):
        t = self.start()
        self.answer(t, "Nome do agente Supervisor: (Vael)")
        for name in NAMES[1:]:
            self.answer(t, "Nome do agente %s:" % name)
        self.answer(t, "Caminho do Vault Obsidian:")
        self.answer(t, "Vault não existe. Deseja criar? (S/n)")
        self.choose(t, "Qual runtime deseja configurar?", ("Claude", "Codex", "Ambos"), "Ambos", "Codex")
        self.wait(t, "› [x] Filesystem MCP")
        tmux_send(t, "Enter")
        self.answer(t, "Prosseguir? (S/n)", "n")
        screen = self.finish(t, status=1)
        self.assertIn("Erro\n\ninicialização cancelada", screen)
        self.assertFalse(os.path.exists(self.config))

        t = self.start()
        self.answer(t, "Nome do agente Supervisor: (Vael)")
        for name in NAMES[1:]:
            self.answer(t, "Nome do agente %s:" % name)
        self.answer(t, "Caminho do Vault Obsidian:")
        self.choose(t, "Qual runtime deseja configurar?", ("Claude", "Codex", "Ambos"), "Ambos", "Codex")
        self.wait(t, "› [x] Filesystem MCP")
        tmux_send(t, "Enter")
        self.answer(t, "Prosseguir? (S/n)")
        self.answer(t, "Deseja instalar automaticamente? (S/n)", "n")
        self.conflict(t, "pasta", os.path.join(self.home.home, "Documents", "Zelvo"), "[A] Aplicar mesclar para todos")
        self.confirm_plan(t, "Codex CLI", "n")
        screen = self.finish(t, status=1)
        self.assertIn("Erro\n\ninstalação cancelada: Codex CLI", screen)
        self.assertFalse([c for c in self.calls() if " install" in c], self.calls())
        self.assertIn("ERRO: instalação cancelada: Codex CLI\n", read_text(init_logs(self.home.project)[-1]))

    def test_ctrl_c_in_the_middle(self):
        t = self.start()
        self.answer(t, "Nome do agente Supervisor: (Vael)", "Aurora")
        self.wait(t, "? Nome do agente Tech Lead: (Rade)")
        tmux_send(t, "Ri", literal=True)
        tmux_send(t, "C-c")
        screen = self.finish(t, status=1)
        self.assertIn("Erro\n\ninterrompido pelo usuário", screen)
        logs = init_logs(self.home.project)
        self.assertEqual(len(logs), 1)
        log = read_text(logs[0])
        self.assertIn("Pergunta input: Nome do agente Tech Lead:\n", log)
        self.assertIn("ERRO: interrompido pelo usuário\n", log)
        self.assertFalse(os.path.exists(self.config))
        self.assertFalse(os.path.exists(os.path.join(self.home.project, ".zelvo", "manifest.json")))


if __name__ == "__main__":
    unittest.main()
