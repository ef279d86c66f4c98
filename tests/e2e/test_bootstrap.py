"""`zelvo bootstrap` end to end with stand-in runtimes (tests/fixtures/fakebin/
fake-runtime linked as claude and codex): the vault documents, the session
record, the closing notes, the refusals, the dry run, the confirmation, a
terminate signal during a phase, and the wizard in a real terminal."""

import glob
import json
import os
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (SAMPLE_PROJECT, SOURCE_DIR, ZELVO_BIN, FakeCloud, ZelvoTestCase, read_text,  # noqa: E402
                     tmux_available, tmux_kill, tmux_send, tmux_start_zelvo, tmux_wait_exit, tmux_wait_for,
                     write_tree)

FAKE_RUNTIME = os.path.join(SOURCE_DIR, "tests", "fixtures", "fakebin", "fake-runtime")
ALL_DOCS = ["Knowledge/Projetos/Loja/README.md", "Knowledge/Projetos/Loja/Inventário Técnico.md",
            "Knowledge/Projetos/Loja/Referências de Arquivos.md", "Knowledge/Projetos/Loja/Arquitetura.md",
            "Knowledge/Projetos/Loja/Domínios/README.md", "Knowledge/Projetos/Loja/Fluxos/README.md",
            "Knowledge/Projetos/Loja/ADRs/README.md", "AI/Memory/learnings/domains/loja.md",
            "AI/Memory/learnings/flows/loja.md"]


class BootstrapTestCase(ZelvoTestCase):
    def setUp(self):
        super().setUp()
        self.bin = self.home.path("bin")
        os.makedirs(self.bin)
        for name in ("claude", "codex"):
            os.symlink(FAKE_RUNTIME, os.path.join(self.bin, name))
        self.vault = self.home.path("vault")
        os.makedirs(self.vault)
        self.code = self.home.path("loja")
        write_tree(self.code, SAMPLE_PROJECT)
        os.makedirs(os.path.join(self.home.project, ".zelvo"))
        with open(os.path.join(self.home.project, ".zelvo", "config.json"), "w") as f:
            json.dump({"vault_path": self.vault}, f)
        self.log = self.home.path("runtime.log")
        self.home.env.update({"PATH": self.bin + ":/usr/bin:/bin", "FAKE_RUNTIME_LOG": self.log})

    def bootstrap(self, *args, runtime="codex", env=None, **kwargs):
        base = ["bootstrap", "--non-interactive", "--project", self.code, "--name", "Loja", "--runtime", runtime]
        return self.zelvo(*(base + list(args)), env=env, **kwargs)

    def calls(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log, encoding="utf-8") as f:
            return [json.loads(line) for line in f]

    def vault_file(self, rel):
        return read_text(os.path.join(self.vault, rel))

    def sessions(self):
        found = sorted(glob.glob(os.path.join(self.home.project, ".zelvo", "bootstrap", "session-*.json")))
        return [json.loads(read_text(path)) for path in found]


class BootstrapRunTest(BootstrapTestCase):
    def test_full_run_writes_documents_notes_and_session_then_appends(self):
        done = self.bootstrap("--all", "--yes")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("✓ [6/6] Fase 6 — Memory & Learnings OK", done.stdout)
        self.assertIn("Arquivos gerados/atualizados:", done.stdout)
        for rel in ALL_DOCS:
            self.assertTrue(os.path.exists(os.path.join(self.vault, rel)), rel)
        arquitetura = self.vault_file("Knowledge/Projetos/Loja/Arquitetura.md")
        # Codex CLI's transcript on standard error is never part of a document.
        self.assertEqual(arquitetura.count("Conteúdo gerado"), 1)
        self.assertNotIn("tokens used", arquitetura)
        self.assertNotIn("END FILE", arquitetura)
        snapshots = os.listdir(os.path.join(self.vault, "AI", "Memory", "snapshots"))
        self.assertEqual(len(snapshots), 1)
        self.assertRegex(snapshots[0], r"^\d{4}-\d\d-\d\d-bootstrap-loja\.md$")
        timeline = self.vault_file("AI/Memory/timeline.md")
        self.assertIn("- Executado Bootstrap do projeto [[Loja]] com Codex CLI", timeline)
        self.assertEqual(self.vault_file("AI/Index.md"), "- [[Loja]]\n")

        calls = self.calls()
        self.assertEqual(len(calls), 6)
        self.assertEqual(calls[0]["args"], ["exec", "-C", self.code, "--sandbox", "read-only", "--skip-git-repo-check",
                                            "--ephemeral", "--dangerously-bypass-approvals-and-sandbox", "-"])
        self.assertEqual(calls[0]["cwd"], self.code)
        self.assertIn("## Inventário pré-processado pelo Zelvo", calls[0]["stdin"])
        self.assertIn("src/services/pedido.ts", calls[0]["stdin"])

        [session] = self.sessions()
        self.assertEqual(session["completed_phases"], ["phase-%d" % n for n in range(1, 7)])
        created = [item["path"] for item in session["files"] if item["status"] == "created"]
        self.assertEqual(session["created_files"], len(created))
        self.assertTrue(set(ALL_DOCS) <= set(created))
        self.assertEqual(session["readme_path"], "Knowledge/Projetos/Loja/README.md")
        self.assertIn("elapsed", session)

        time.sleep(1.1)  # a new session id
        again = self.bootstrap("--generate", "arquitetura", "--yes")
        self.assertEqual(again.returncode, 0, again.stderr)
        arquitetura = self.vault_file("Knowledge/Projetos/Loja/Arquitetura.md")
        self.assertEqual(arquitetura.count("\n---\n\n# Arquitetura"), 1)
        self.assertEqual(self.vault_file("AI/Memory/timeline.md"), timeline)
        self.assertEqual(self.vault_file("AI/Index.md"), "- [[Loja]]\n")
        latest = self.sessions()[-1]
        self.assertEqual(latest["completed_phases"], ["phase-1", "phase-2"])
        self.assertIn({"path": "Knowledge/Projetos/Loja/Arquitetura.md", "status": "updated"}, latest["files"])

    def test_escaping_block_fails_and_writes_nothing_outside(self):
        done = self.bootstrap("--generate", "memory", "--yes", env={"FAKE_RUNTIME_MODE": "escape"})
        self.assertEqual(done.returncode, 1)
        self.assertIn("caminho fora do Vault bloqueado: ../fora-do-vault.md", done.stderr)
        self.assertFalse(os.path.exists(self.home.path("fora-do-vault.md")))
        self.assertTrue(os.path.exists(os.path.join(self.vault, ALL_DOCS[0])))  # the README stays
        [session] = self.sessions()
        self.assertIsNone(session["completed_phases"])
        self.assertNotIn("elapsed", session)

    def test_runtime_failures(self):
        cases = (
            ({"FAKE_RUNTIME_MODE": "empty"}, "Codex CLI não retornou conteúdo"),
            ({"FAKE_RUNTIME_MODE": "fail"}, "Codex CLI retornou erro: exit status 3\nlimite de uso excedido"),
            ({"PATH": "/usr/bin:/bin"}, "runtime `codex` não encontrado no PATH"),
        )
        for env, message in cases:
            with self.subTest(message=message):
                done = self.bootstrap("--all", "--yes", env=env)
                self.assertEqual(done.returncode, 1)
                self.assertIn("Error: " + message, done.stderr)
                self.assertIn("✗ " + message.split("\n")[0], done.stdout)
                self.assertTrue(os.path.exists(os.path.join(self.vault, ALL_DOCS[0])))

    def test_plain_answer_becomes_the_expected_document(self):
        done = self.bootstrap("--generate", "architecture", "--yes", env={"FAKE_RUNTIME_MODE": "plain"})
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertTrue(self.vault_file("Knowledge/Projetos/Loja/Arquitetura.md").startswith(
            "# Fase 2 — Mapa de arquitetura\n\nProjeto: [[Loja]]\n\nAnálise de Fase 2"))

    def test_claude_command_line_and_root(self):
        done = self.bootstrap("--generate", "memory", "--yes", "--verbose", runtime="claude-code")
        self.assertEqual(done.returncode, 0, done.stderr)
        args = self.calls()[0]["args"]
        self.assertEqual(args[:10], ["-p", "--input-format", "text", "--output-format", "text",
                                     "--no-session-persistence", "--add-dir", self.code, "--tools",
                                     "Read,Glob,Grep,LS,Bash"])
        if os.geteuid() == 0:
            # Claude Code refuses --dangerously-skip-permissions as root.
            self.assertEqual(len(args), 10)
            self.assertIn("Claude Code não aceita --dangerously-skip-permissions como root", done.stdout)
        else:
            self.assertEqual(args[10:], ["--dangerously-skip-permissions"])

    def test_dry_run_calls_nothing_and_writes_nothing(self):
        done = self.bootstrap("--dry-run", "--generate", "arquitetura, fluxos", "--destination", "workspace",
                              "--workspace-id", "w1", "--workspace-name", "Time", "--workspace-path", "/srv/ws")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("Destino: Workspace Time (/srv/ws)\nDocumentos: Arquitetura, Fluxos\n"
                      "Modo read-only sem aprovações: não\n\nNenhum runtime será chamado", done.stdout)
        self.assertEqual(self.calls(), [])
        self.assertEqual(os.listdir(self.vault), [])
        self.assertFalse(os.path.exists(os.path.join(self.home.project, ".zelvo", "bootstrap")))

    def test_without_yes_and_without_answer_stops_at_the_confirmation(self):
        done = subprocess.run([ZELVO_BIN, "bootstrap", "--non-interactive", "--project", self.code, "--name", "Loja",
                               "--runtime", "codex"], env=self.home.env, cwd=self.home.project, capture_output=True,
                              text=True, timeout=30, stdin=subprocess.DEVNULL, start_new_session=True)
        self.assertEqual(done.returncode, 1)
        self.assertIn("Ao continuar, você confirma que entende e aceita esse comportamento.", done.stdout)
        self.assertEqual(self.calls(), [])
        self.assertEqual(os.listdir(self.vault), [])

    def test_bad_flags(self):
        cases = (
            (["bootstrap", "--non-interactive"], "--project é obrigatório em modo não interativo"),
            (["bootstrap", "--non-interactive", "--project", "."], "--name é obrigatório em modo não interativo"),
            (["bootstrap", "--non-interactive", "-p", ".", "-n", "X"], "--runtime é obrigatório em modo não interativo"),
            (["bootstrap", "--non-interactive", "-p", ".", "-n", "X", "--runtime", "codex", "--generate", "x"],
             "documento inválido: x"),
            (["bootstrap", "--non-interactive", "-p", ".", "-n", "X", "--runtime", "codex", "--only", " "],
             "lista de documentos vazia"),
            (["bootstrap", "--non-interactive", "-p", ".", "-n", "X", "--runtime", "codex", "--destination", "nuvem"],
             "destino invalido \"nuvem\"; use vault ou workspace"),
            (["bootstrap", "--non-interactive", "-p", ".", "-n", "X", "--runtime", "codex", "--workspace-id", "W"],
             "--workspace-path e obrigatorio quando --destination workspace"),
            (["bootstrap", "--non-interactive", "-p", ".", "-n", "X", "--runtime", "gpt", "--yes"],
             "runtime inválido \"gpt\"; use Claude Code ou Codex CLI"),
        )
        for args, message in cases:
            with self.subTest(message=message):
                done = self.zelvo(*args)
                self.assertEqual(done.returncode, 1)
                self.assertIn("Error: " + message, done.stderr)
                self.assertNotIn("Bootstrap de Projeto", done.stdout)
        self.assertEqual(self.calls(), [])

    def test_terminate_signal_ends_the_runtime_too(self):
        pidfile = self.home.path("runtime.pid")
        env = dict(self.home.env, FAKE_RUNTIME_MODE="sleep", FAKE_RUNTIME_PIDFILE=pidfile)
        proc = subprocess.Popen([ZELVO_BIN, "bootstrap", "--non-interactive", "--project", self.code, "--name", "Loja",
                                 "--runtime", "codex", "--all", "--yes"], env=env, cwd=self.home.project,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        deadline = time.monotonic() + 20
        while not os.path.exists(pidfile) or not read_text(pidfile):
            self.assertLess(time.monotonic(), deadline, "o runtime não começou")
            time.sleep(0.05)
        runtime_pid = int(read_text(pidfile))
        proc.send_signal(signal.SIGTERM)
        out, err = proc.communicate(timeout=20)
        self.assertEqual(proc.returncode, 128 + signal.SIGTERM)  # the shell's status for an interrupted command
        self.assertIn("Bootstrap interrompido", err)
        time.sleep(0.2)
        with self.assertRaises(ProcessLookupError):
            os.kill(runtime_pid, 0)
        [session] = self.sessions()
        self.assertEqual(session["current_phase"], 1)


class BootstrapCloudAgentsTest(BootstrapTestCase):
    """The account's cloud agents reach the phase prompts through the fake
    cloud service; without a session the run warns once and asks nothing."""

    def setUp(self):
        super().setUp()
        self.cloud = FakeCloud()
        self.addCleanup(self.cloud.stop)
        self.home.env["ZELVO_CLOUD_API_URL"] = self.cloud.api_url

    def test_catalogue_reaches_the_prompts_and_the_private_cache(self):
        registered = self.zelvo("register", "--name", "Ana Souza", "--email", "ana@zelvo.dev",
                                "--password", "senha-forte-1")
        self.assertEqual(registered.returncode, 0, registered.stderr)
        done = self.bootstrap("--generate", "arquitetura", "--yes", "--verbose")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("> Cloud Agents: enabled", done.stdout)
        self.assertIn("> Agent: arquiteto-de-software@1.2.0 Runtime: codex", done.stdout)
        prompts = {call["stdin"].split("\n", 1)[0]: call["stdin"] for call in self.calls()}
        self.assertEqual(len(prompts), 2)
        for prompt in prompts.values():
            self.assertIn("## Cloud Agents PRO", prompt)
        # The architect serves the architecture phase; its package file comes along.
        [phase2] = [p for p in prompts.values() if "- Fase atual: Fase 2 — Mapa de arquitetura" in p]
        self.assertIn("### Arquiteto de Software (arquiteto-de-software@1.2.0)", phase2)
        self.assertIn("#### Pacote checklist.md", phase2)
        self.assertIn("Descreva camadas, módulos e dependências.", phase2)

        cache = os.path.join(self.home.project, ".zelvo", "cloud-agents")
        self.assertEqual(os.stat(cache).st_mode & 0o777, 0o700)
        names = sorted(os.listdir(cache))
        self.assertIn("manifest.json", names)
        self.assertIn("arquiteto-de-software.json", names)
        for name in names:
            self.assertEqual(os.stat(os.path.join(cache, name)).st_mode & 0o777, 0o600, name)
        with open(os.path.join(cache, "manifest.json"), encoding="utf-8") as f:
            manifest = json.load(f)
        self.assertEqual([a["slug"] for a in manifest["agents"]], ["arquiteto-de-software", "revisor-de-fluxos"])

    def test_without_a_session_one_warning_and_no_request(self):
        done = self.bootstrap("--generate", "arquitetura", "--yes", "--verbose")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout.count("Cloud Agents: disabled"), 1, done.stdout)
        self.assertIn("> Cloud Agents: disabled - sessao Zelvo Cloud indisponivel", done.stdout)
        self.assertEqual(self.cloud.requests(), [])
        for call in self.calls():
            self.assertNotIn("Cloud Agents PRO", call["stdin"])
        self.assertFalse(os.path.exists(os.path.join(self.home.project, ".zelvo", "cloud-agents")))


@unittest.skipUnless(tmux_available(), "tmux não está instalado")
class BootstrapWizardTest(BootstrapTestCase):
    def wizard(self, confirmation):
        # Run from the analysed code; the session records go to the project.
        self.home.env["ZELVO_PROJECT_DIR"] = self.home.project
        t = tmux_start_zelvo(self.home, ["bootstrap"], cwd=self.code)
        self.addCleanup(tmux_kill, t)
        tmux_wait_for(t, "Bootstrap de Projeto")
        tmux_wait_for(t, "Pasta do projeto:")
        tmux_send(t, "Enter")
        tmux_wait_for(t, "Nome do projeto:")
        tmux_send(t, "Enter")
        tmux_wait_for(t, "Runtime:")  # logged out: no destination question
        tmux_send(t, "Enter")
        tmux_wait_for(t, "Documentos a gerar:")
        tmux_send(t, "Enter")
        tmux_wait_for(t, "Permitir modo read-only sem aprovações repetidas do runtime?")
        tmux_send(t, "Enter")
        screen = tmux_wait_for(t, "Digite CONFIRMO para continuar:")
        self.assertNotIn("Destino dos documentos", screen)
        tmux_send(t, confirmation, literal=True)
        tmux_send(t, "Enter")
        return t

    def test_lower_case_confirmation_cancels(self):
        t = self.wizard("confirmo")
        self.assertEqual(tmux_wait_exit(t), 1)
        tmux_wait_for(t, "Bootstrap cancelado: confirmação explícita não recebida")
        self.assertEqual(self.calls(), [])

    def test_confirmed_wizard_runs_every_phase(self):
        t = self.wizard("CONFIRMO")
        self.assertEqual(tmux_wait_exit(t, timeout=60), 0)
        calls = self.calls()
        self.assertEqual(len(calls), 6)
        self.assertEqual(calls[0]["name"], "codex")
        self.assertIn("--dangerously-bypass-approvals-and-sandbox", calls[0]["args"])
        self.assertTrue(os.path.exists(os.path.join(self.vault, "Knowledge", "Projetos", "loja", "README.md")))


if __name__ == "__main__":
    unittest.main()
