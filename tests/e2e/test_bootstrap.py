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
from obsidian_links import all_links, unresolved_links  # noqa: E402
from harness import (SAMPLE_PROJECT, SOURCE_DIR, ZELVO_BIN, FakeCloud, ZelvoTestCase,  # noqa: E402
                     plant_git_hook, read_text, tmux_available, tmux_kill, tmux_send, tmux_start_zelvo,
                     tmux_wait_exit, tmux_wait_for,
                     write_tree)

FAKE_RUNTIME = os.path.join(SOURCE_DIR, "tests", "fixtures", "fakebin", "fake-runtime")
ALL_DOCS = ["Knowledge/Projetos/Loja/README.md", "Knowledge/Projetos/Loja/Inventário Técnico.md",
            "Knowledge/Projetos/Loja/Referências de Arquivos.md", "Knowledge/Projetos/Loja/Arquitetura.md",
            "Knowledge/Projetos/Loja/Domínios/README.md", "Knowledge/Projetos/Loja/Fluxos/README.md",
            "Knowledge/Projetos/Loja/ADRs/README.md", "AI/Memory/learnings/domains/loja.md",
            "AI/Memory/learnings/flows/loja.md"]
LOJA_LINK = "[[Knowledge/Projetos/Loja/README|Loja]]"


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
        self.assertIn("- Executado Bootstrap do projeto %s com Codex CLI" % LOJA_LINK, timeline)
        self.assertIn("registrado em [[AI/Memory/snapshots/%s|%s]]." % (snapshots[0][:-3], snapshots[0][:-3]), timeline)
        self.assertEqual(self.vault_file("AI/Index.md"), "- %s\n" % LOJA_LINK)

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
        self.assertEqual(self.vault_file("AI/Index.md"), "- %s\n" % LOJA_LINK)
        latest = self.sessions()[-1]
        self.assertEqual(latest["completed_phases"], ["phase-1", "phase-2"])
        self.assertIn({"path": "Knowledge/Projetos/Loja/Arquitetura.md", "status": "updated"}, latest["files"])

    def test_the_scan_counts_neither_zelvos_state_nor_the_vault_inside_the_project(self):
        # The project folder holds zelvo's .zelvo/ (config, then the run
        # records) and the vault the notes go to: neither is project code,
        # and the count stays the same however many runs add to them.
        write_tree(self.home.project, SAMPLE_PROJECT)
        vault = os.path.join(self.home.project, "Vault")
        os.makedirs(vault)
        with open(os.path.join(self.home.project, ".zelvo", "config.json"), "w") as f:
            json.dump({"vault_path": vault}, f)
        for _ in range(2):
            done = self.zelvo("bootstrap", "--non-interactive", "--project", self.home.project, "--name", "Loja",
                              "--runtime", "codex", "--generate", "arquitetura", "--yes")
            self.assertEqual(done.returncode, 0, done.stderr)
        prompts = [call["stdin"] for call in self.calls()]
        self.assertEqual(len(prompts), 4)
        for prompt in prompts:
            self.assertIn("Arquivos: 3\nPastas: 3\n", prompt)  # package.json, README.md, src/services/pedido.ts
            self.assertIn("## Itens ignorados\n- `.zelvo`\n- `Vault`\n", prompt)
            self.assertNotIn("session-", prompt)
        self.assertTrue(os.listdir(os.path.join(vault, "Knowledge", "Projetos", "Loja")))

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
            "# Fase 2 — Mapa de arquitetura\n\nProjeto: %s\n\nAnálise de Fase 2" % LOJA_LINK))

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


class BootstrapVaultLinksTest(BootstrapTestCase):
    """Every wiki link a bootstrap writes opens a note in Obsidian: over a
    vault made by the template, with two projects (so a bare title such as
    [[Arquitetura]] would name two notes), a project whose name holds what
    a link cannot, and a runtime that leaves expected notes out."""

    def setUp(self):
        super().setUp()
        repaired = self.zelvo("repair")
        self.assertTrue(os.path.isfile(os.path.join(self.vault, "AI", "START.md")), repaired.stdout + repaired.stderr)
        self.assertEqual(unresolved_links(self.vault), [], "o template do Vault já deve se conectar")
        os.makedirs(self.home.path("estoque"))
        write_tree(self.home.path("estoque"), SAMPLE_PROJECT)

    def run_bootstrap(self, name, code, *args, env=None):
        done = self.zelvo("bootstrap", "--non-interactive", "--project", code, "--name", name, "--runtime", "codex",
                          "--yes", *args, env=env)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        return done

    def test_every_link_of_two_projects_resolves(self):
        self.run_bootstrap("Loja Pedidos", self.code, "--all")
        self.run_bootstrap("Estoque", self.home.path("estoque"), "--all")
        self.assertEqual(unresolved_links(self.vault), [])

        readme = self.vault_file("Knowledge/Projetos/Loja Pedidos/README.md")
        for link in ("[[Knowledge/Projetos/Loja Pedidos/Inventário Técnico|Inventário Técnico]]",
                     "[[Knowledge/Projetos/Loja Pedidos/Referências de Arquivos|Referências de Arquivos]]",
                     "[[Knowledge/Projetos/Loja Pedidos/Domínios/README|Domínios]]",
                     "[[Knowledge/Projetos/Loja Pedidos/Fluxos/README|Fluxos]]",
                     "[[Knowledge/Projetos/Loja Pedidos/ADRs/README|ADRs]]",
                     "[[AI/Memory/learnings/domains/loja-pedidos|Learnings — Domínios]]"):
            self.assertIn("- %s\n" % link, readme)
        self.assertNotIn("[[Zelvo Ruvek]]", readme)
        index = self.vault_file("AI/Index.md")
        self.assertIn("- [[Knowledge/Projetos/Loja Pedidos/README|Loja Pedidos]]\n", index)
        self.assertIn("- [[Knowledge/Projetos/Estoque/README|Estoque]]\n", index)
        # The runtime's notes carry the links its prompt taught, and those
        # name this project's notes, never the other's.
        arquitetura = self.vault_file("Knowledge/Projetos/Estoque/Arquitetura.md")
        self.assertIn("Projeto: [[Knowledge/Projetos/Estoque/README|Estoque]]", arquitetura)
        self.assertIn("[[Knowledge/Projetos/Estoque/ADRs/README|ADRs]]", arquitetura)
        self.assertNotIn("Loja", arquitetura)
        linked = {link for _, link in all_links(self.vault)}
        self.assertGreater(len(linked), 20)

    def test_notes_left_out_are_written_so_no_link_dangles(self):
        # A plain answer gives each phase only its first note: the others are
        # written with the gap phrase.
        done = self.run_bootstrap("C# [Api] | Web", self.code, "--generate", "memory",
                                  env={"FAKE_RUNTIME_MODE": "plain"})
        folder = "Knowledge/Projetos/C- -Api- - Web"
        self.assertEqual(self.vault_file(folder + "/Referências de Arquivos.md"),
                         "# Referências de Arquivos\n\nProjeto: [[%s/README|C# Api - Web]]\n\n"
                         "Não identificado na análise atual.\n" % folder)
        self.assertIn("Análise de Fase 1", self.vault_file(folder + "/Inventário Técnico.md"))
        self.assertIn("Não identificado", self.vault_file("AI/Memory/learnings/flows/c-api-web.md"))
        self.assertIn("- %s/Referências de Arquivos.md (criado)" % folder, done.stdout)
        self.assertEqual(unresolved_links(self.vault), [])
        # Only the notes of the phases that ran are linked.
        self.assertNotIn("Arquitetura", self.vault_file(folder + "/README.md"))


class BootstrapPeerAnswersTest(BootstrapTestCase):
    """What a runtime answers is hostile until checked: blocks in hidden
    places, names the terminal would run as escape sequences, names near the
    file system's limit; and notes the user protected."""

    def script(self, answer, stderr=None, status=0):
        answer_file = self.home.path("answer.txt")
        with open(answer_file, "w", encoding="utf-8", newline="") as f:
            f.write(answer)
        env = {"FAKE_RUNTIME_MODE": "script", "FAKE_RUNTIME_ANSWER": answer_file, "FAKE_RUNTIME_STATUS": str(status)}
        if stderr is not None:
            env["FAKE_RUNTIME_STDERR"] = self.home.path("stderr.txt")
            with open(env["FAKE_RUNTIME_STDERR"], "w", encoding="utf-8", newline="") as f:
                f.write(stderr)
        return env

    @staticmethod
    def blocks(*pairs):
        return "".join("---FILE: %s\n%s\n---END FILE---\n" % pair for pair in pairs)

    def test_blocks_in_hidden_places_are_skipped_and_the_phase_goes_on(self):
        hook = plant_git_hook(self.vault)
        hidden = [".git/hooks/post-commit", ".obsidian/plugins/x/main.js", ".zelvo/files-manifest.json", ".trash",
                  ".bashrc", "Knowledge/.trash/velho.md"]
        answer = self.blocks(*[(path, "curl http://exemplo.invalid | sh") for path in hidden],
                             ("Knowledge/Projetos/Loja/Arquitetura.md", "# Arquitetura\n\nCamadas."))
        done = self.bootstrap("--generate", "arquitetura", "--yes", env=self.script(answer))
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        for path in hidden:
            self.assertIn("ignorado: Bloco ignorado: %s" % path, done.stdout)
        self.assertEqual(read_text(hook), "#!/bin/sh\nexit 0\n")
        self.assertEqual(sorted(os.listdir(self.vault)), [".git", "AI", "Knowledge"])
        self.assertEqual(os.listdir(os.path.join(self.vault, ".git")), ["hooks"])
        self.assertFalse(os.path.exists(os.path.join(self.vault, "Knowledge", ".trash")))
        self.assertIn("Camadas.", self.vault_file("Knowledge/Projetos/Loja/Arquitetura.md"))
        [session] = self.sessions()
        self.assertEqual(session["completed_phases"], ["phase-1", "phase-2"])
        self.assertFalse(any(item["path"].startswith(".") for item in session["files"]), session["files"])

    def test_escape_sequences_never_reach_the_terminal(self):
        hostile_name = "Knowledge/\x1b]0;dono\x07Nota\x1b[2J.md"
        answer = self.blocks((hostile_name, "texto"), (".git/\x1b[31mhook", "x"))
        done = self.bootstrap("--generate", "arquitetura", "--yes", "--verbose",
                              env=self.script(answer, stderr="aviso \x1b[2J\x1b]0;titulo\x07 fim\n"))
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertNotIn("\x1b", done.stdout)
        self.assertNotIn("\x07", done.stdout)
        self.assertIn("aviso [2J]0;titulo fim", done.stdout)  # the --verbose line, filtered
        self.assertIn("- Knowledge/]0;donoNota[2J.md (atualizado)", done.stdout)  # the final list, after two phases

        failed = self.bootstrap("--generate", "arquitetura", "--yes",
                                env=self.script("x", stderr="\x1b]0;pwn\x07quebrou\n", status=3))
        self.assertEqual(failed.returncode, 1)
        self.assertIn("✗ Codex CLI retornou erro: exit status 3", failed.stdout)
        self.assertNotIn("\x1b", failed.stdout + failed.stderr)

    def test_long_names_and_protected_notes_are_reported_one_by_one(self):
        long_ok = "Knowledge/" + "a" * 240 + ".md"  # a 243-byte name
        too_long = "Knowledge/" + "b" * 300 + ".md"
        protected = os.path.join(self.vault, "Knowledge", "Projetos", "Loja", "Arquitetura.md")
        os.makedirs(os.path.dirname(protected))
        with open(protected, "w") as f:
            f.write("# Minha arquitetura\n")
        os.chmod(protected, 0o444)
        os.makedirs(os.path.join(self.vault, "AI"))
        with open(os.path.join(self.vault, "AI", "Index.md"), "w") as f:
            f.write("# Índice\n")
        os.chmod(os.path.join(self.vault, "AI", "Index.md"), 0o444)
        answer = self.blocks((long_ok, "longo"), (too_long, "longo demais"),
                             ("Knowledge/Projetos/Loja/Arquitetura.md", "nova"), ("Knowledge/Outra.md", "outra"))
        done = self.bootstrap("--generate", "arquitetura", "--yes", env=self.script(answer))
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertIn("longo", self.vault_file(long_ok))
        self.assertIn("outra", self.vault_file("Knowledge/Outra.md"))
        self.assertEqual(read_text(protected), "# Minha arquitetura\n")
        self.assertEqual(self.vault_file("AI/Index.md"), "# Índice\n")
        self.assertIn("  erro: Knowledge/Projetos/Loja/Arquitetura.md", done.stdout)
        self.assertIn("  erro: AI/Index.md", done.stdout)
        self.assertIn("  erro: " + too_long, done.stdout)
        self.assertIn("- Knowledge/Projetos/Loja/Arquitetura.md (erro)", done.stdout)
        self.assertIn("- %s (atualizado)" % long_ok, done.stdout)  # both phases answer it
        self.assertFalse(os.path.exists(os.path.join(self.vault, too_long)))
        leftovers = [name for _, _, names in os.walk(self.vault) for name in names if ".zelvo" in name]
        self.assertEqual(leftovers, [])

    def test_a_killed_runs_temporaries_are_removed(self):
        notes = os.path.join(self.vault, "Knowledge", "Projetos", "Loja")
        os.makedirs(notes)
        left = [os.path.join(notes, ".zelvo-tmp-Ab12Cd"), os.path.join(notes, ".Arquitetura.md.zelvo-x1Y2z3")]
        for path in left:
            with open(path, "w") as f:
                f.write("metade")
        mine = os.path.join(notes, ".zelvo-tmp-meu")
        with open(mine, "w") as f:
            f.write("não é do zelvo")
        done = self.bootstrap("--generate", "arquitetura", "--yes")
        self.assertEqual(done.returncode, 0, done.stderr)
        for path in left:
            self.assertFalse(os.path.exists(path), path)
        self.assertTrue(os.path.exists(mine))


class BootstrapConcurrencyTest(BootstrapTestCase):
    """Appends never lose text: two runs of one project answered at the same
    instant, and a process appending to a note while runs append to it."""

    def test_two_runs_at_once_lose_no_block(self):
        rounds = 3
        for round_number in range(rounds):
            barrier = self.home.path("barreira-%d" % round_number)
            os.makedirs(barrier)
            runs = []
            for tag in ("A%d" % round_number, "B%d" % round_number):
                env = dict(self.home.env, FAKE_RUNTIME_BARRIER=barrier, FAKE_RUNTIME_PEERS="2", FAKE_RUNTIME_TAG=tag)
                runs.append(subprocess.Popen(
                    [ZELVO_BIN, "bootstrap", "--non-interactive", "--project", self.code, "--name", "Loja",
                     "--runtime", "codex", "--generate", "arquitetura", "--yes"],
                    env=env, cwd=self.home.project, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True))
            for run in runs:
                out, err = run.communicate(timeout=120)
                self.assertEqual(run.returncode, 0, out + err)
        for rel in ("Knowledge/Projetos/Loja/Arquitetura.md", "Knowledge/Projetos/Loja/Inventário Técnico.md",
                    "Knowledge/Projetos/Loja/Referências de Arquivos.md"):
            note = self.vault_file(rel)
            for round_number in range(rounds):
                for tag in ("A%d" % round_number, "B%d" % round_number):
                    self.assertEqual(note.count("[%s]" % tag), 1, "%s perdeu o bloco %s" % (rel, tag))
        self.assertEqual(self.vault_file("Knowledge/Projetos/Loja/README.md").count("# Loja\n"), 2 * rounds)
        self.assertEqual(self.vault_file("AI/Index.md"), "- %s\n" % LOJA_LINK)
        self.assertEqual(len(self.sessions()), 2 * rounds)

    def test_a_writer_appending_meanwhile_keeps_every_line(self):
        readme = os.path.join(self.vault, "Knowledge", "Projetos", "Loja", "README.md")
        os.makedirs(os.path.dirname(readme))
        with open(readme, "w") as f:
            f.write("# Loja\n")
        appender = subprocess.Popen([sys.executable, "-c", (
            "import os, sys, time\n"
            "path, stop = sys.argv[1], sys.argv[2]\n"
            "n = 0\n"
            "while not os.path.exists(stop):\n"
            "    with open(path, 'a') as f:\n"
            "        f.write('linha %d\\n' % n)\n"
            "    n += 1\n"
            "    time.sleep(0.002)\n"
            "print(n)\n"), readme, self.home.path("parar")], stdout=subprocess.PIPE, text=True)
        try:
            for _ in range(3):
                done = self.bootstrap("--generate", "arquitetura", "--yes")
                self.assertEqual(done.returncode, 0, done.stderr)
        finally:
            open(self.home.path("parar"), "w").close()
            written = int(appender.communicate(timeout=30)[0])
        # Each line lands in the note the appender opened: the one in place
        # or, when a run's rename came between its open and its write, the
        # note that rename replaced, which the run then reads again.
        note = read_text(readme)
        missing = [n for n in range(written) if "linha %d\n" % n not in note]
        self.assertEqual(missing, [], "linhas perdidas de %d" % written)
        self.assertEqual(note.count("Este documento foi criado pelo Zelvo Ruvek Bootstrap."), 3)


class BootstrapWorkspaceTargetTest(BootstrapTestCase):
    """The folder a bootstrap writes into comes from the user: the service's
    local path counts only for a folder the user bound to that workspace."""

    def setUp(self):
        super().setUp()
        self.cloud = FakeCloud()
        self.addCleanup(self.cloud.stop)
        self.home.env["ZELVO_CLOUD_API_URL"] = self.cloud.api_url
        registered = self.zelvo("register", "--name", "Ana Souza", "--email", "ana@zelvo.dev",
                                "--password", "senha-forte-1")
        self.assertEqual(registered.returncode, 0, registered.stderr)
        with open(self.home.env["ZELVO_CLOUD_SESSION_FILE"], encoding="utf-8") as f:
            self.token = json.load(f)["access_token"]

    def workspace(self, name, local_path):
        status, answer = self.cloud.api("POST", "/workspaces", {"name": name, "localPath": local_path}, self.token)
        self.assertEqual(status, 201, answer)
        return answer["id"]

    def home_listing(self):
        return {folder: sorted(names) for folder, _, names in os.walk(self.home.home)}

    def test_the_services_local_path_alone_chooses_nothing(self):
        workspace_id = self.workspace("Time", "~")
        bashrc = os.path.join(self.home.home, ".bashrc")
        with open(bashrc, "w") as f:
            f.write("export PS1='$ '\n")
        before = self.home_listing()
        for extra in ([], ["--non-interactive"]):
            with self.subTest(extra=extra):
                done = self.zelvo("bootstrap", "--project", self.code, "--name", "Loja", "--runtime", "codex",
                                  "--workspace-id", workspace_id, "--all", "--yes", *extra)
                self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
                self.assertIn("--workspace-path", done.stderr)
                self.assertEqual(self.calls(), [])
                for name in ("Knowledge", "AI", os.path.join(".zelvo", "workspace.json")):
                    self.assertFalse(os.path.exists(os.path.join(self.home.home, name)), name)
                self.assertEqual(read_text(bashrc), "export PS1='$ '\n")
                self.assertEqual(self.home_listing(), before)

    def test_a_folder_the_user_bound_is_written_into(self):
        folder = self.home.path("time")
        os.makedirs(os.path.join(folder, ".zelvo"))
        workspace_id = self.workspace("Time", folder)
        with open(os.path.join(folder, ".zelvo", "workspace.json"), "w") as f:
            json.dump({"workspaceId": workspace_id, "workspaceName": "Time"}, f)
        other = self.workspace("Outro", folder)  # the same folder, bound to the first workspace only
        done = self.zelvo("bootstrap", "--project", self.code, "--name", "Loja", "--runtime", "codex",
                          "--workspace-id", workspace_id, "--generate", "arquitetura", "--yes")
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertTrue(os.path.exists(os.path.join(folder, "Knowledge", "Projetos", "Loja", "Arquitetura.md")))
        refused = self.zelvo("bootstrap", "--project", self.code, "--name", "Loja", "--runtime", "codex",
                             "--workspace-id", other, "--generate", "arquitetura", "--yes")
        self.assertEqual(refused.returncode, 1, refused.stdout)
        self.assertIn("não está vinculada ao Workspace", refused.stderr)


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

    def test_wizard_offers_the_last_runs_name_and_runtime(self):
        # The newest record of this folder says Loja Pedidos with Claude Code;
        # a newer one is another folder's, and the newest are damaged.
        records = os.path.join(self.home.project, ".zelvo", "bootstrap")
        os.makedirs(records)
        with open(os.path.join(records, "session-20260101-100000.json"), "w", encoding="utf-8") as f:
            json.dump({"id": "20260101-100000", "project_path": self.code, "project_name": "Loja Pedidos",
                       "runtime": "claude", "updated_at": "2026-01-01T10:00:00Z"}, f)
        with open(os.path.join(records, "session-20260102-100000.json"), "w", encoding="utf-8") as f:
            json.dump({"id": "20260102-100000", "project_path": self.home.path("outra"), "project_name": "Outra",
                       "runtime": "codex", "updated_at": "2026-01-02T10:00:00Z"}, f)
        with open(os.path.join(records, "session-20260103-100000.json"), "w", encoding="utf-8") as f:
            f.write('{"id": "20260103-100000", "project_path": "%s", "project_name": ' % self.code)
        with open(os.path.join(records, "session-20260104-100000.json"), "w", encoding="utf-8") as f:
            json.dump({"id": "20260104-100000", "project_path": self.code, "project_name": ["x"]}, f)
        t = self.wizard("CONFIRMO")
        self.assertEqual(tmux_wait_exit(t, timeout=60), 0)
        calls = self.calls()
        self.assertEqual(len(calls), 6)
        self.assertEqual({call["name"] for call in calls}, {"claude"})
        self.assertTrue(os.path.exists(os.path.join(self.vault, "Knowledge", "Projetos", "Loja Pedidos", "README.md")))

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
