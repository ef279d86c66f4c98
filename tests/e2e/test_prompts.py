"""The interactive prompts in a real terminal: tmux types the keys and reads
the screen of a small driver that asks one question and prints the answer."""

import os
import re
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (BUILD_DIR, tmux_available, tmux_capture, tmux_kill, tmux_send,  # noqa: E402
                     tmux_start, tmux_wait_exit, tmux_wait_for)

DRIVER = os.path.join(BUILD_DIR, "tests", "fixtures", "prompt_driver") if BUILD_DIR else ""


class PromptTestCase(unittest.TestCase):
    def setUp(self):
        if not tmux_available():
            self.skipTest("SKIPPED LOUDLY: tmux não está instalado; os prompts não foram testados")
        if not DRIVER or not os.access(DRIVER, os.X_OK):
            self.fail("prompt_driver não encontrado em ZELVO_BUILD_DIR (%r)" % DRIVER)

    def start(self, *args, env=None, shell_suffix=None):
        """Runs the driver in a fresh terminal. With shell_suffix the command
        runs through sh with that text appended (redirections, follow-ups)."""
        cmd = [DRIVER] + list(args)
        if shell_suffix is not None:
            import shlex
            cmd = shlex.join(cmd) + " " + shell_suffix
        t = tmux_start(cmd, env=env)
        self.addCleanup(tmux_kill, t)
        return t

    def finish(self, t, expected_line, status=0):
        screen = tmux_wait_for(t, expected_line)
        self.assertEqual(tmux_wait_exit(t), status, screen)
        return screen


class TextInputTest(PromptTestCase):
    def test_enter_takes_the_shown_default(self):
        t = self.start("input", "Nome do agente Supervisor:", "--default", "Ruvek", "--required")
        tmux_wait_for(t, "? Nome do agente Supervisor: (Ruvek)")
        tmux_send(t, "Enter")
        screen = self.finish(t, "RESPOSTA: Ruvek")
        self.assertIn("? Nome do agente Supervisor: Ruvek\n", screen)

    def test_typed_answer_with_accents_and_backspace(self):
        t = self.start("input", "Nome do projeto:", "--default", "padrao")
        tmux_wait_for(t, "? Nome do projeto: (padrao)")
        tmux_send(t, "Ana Lúciaxx", literal=True)
        tmux_wait_for(t, "Ana Lúciaxx")
        tmux_send(t, "BSpace")
        tmux_send(t, "BSpace")
        tmux_send(t, "Enter")
        screen = self.finish(t, "RESPOSTA: Ana Lúcia\n")
        self.assertNotIn("padrao", screen.split("RESPOSTA")[1])

    def test_refused_answer_shows_the_reason_and_asks_again(self):
        t = self.start("input", "Porta:", "--digits")
        tmux_wait_for(t, "? Porta:")
        tmux_send(t, "abc", literal=True)
        tmux_send(t, "Enter")
        screen = tmux_wait_for(t, "✗ digite apenas números")
        self.assertNotIn("RESPOSTA", screen)
        tmux_send(t, "8080", literal=True)
        tmux_send(t, "Enter")
        screen = self.finish(t, "RESPOSTA: 8080")
        self.assertNotIn("abc", screen, "a resposta recusada é apagada")

    def test_required_answer_refuses_an_empty_line(self):
        t = self.start("input", "E-mail:", "--required")
        tmux_wait_for(t, "? E-mail:")
        tmux_send(t, "Enter")
        tmux_wait_for(t, "✗ resposta obrigatória")
        tmux_send(t, "ana@example.com", literal=True)
        tmux_send(t, "Enter")
        self.finish(t, "RESPOSTA: ana@example.com")


class PasswordTest(PromptTestCase):
    def test_password_is_masked_and_never_on_screen(self):
        secret = "segredo123"
        t = self.start("password", "Senha:", "--required")
        tmux_wait_for(t, "? Senha:")
        tmux_send(t, secret, literal=True)
        screen = tmux_wait_for(t, "? Senha: " + "*" * len(secret))
        self.assertNotIn("segredo", screen)
        tmux_send(t, "Enter")
        screen = self.finish(t, "RESPOSTA: hex " + secret.encode().hex())
        self.assertNotIn("segredo", screen)


class ConfirmTest(PromptTestCase):
    def test_enter_takes_the_default(self):
        for default, hint, answer in (("sim", "(S/n)", "sim"), ("não", "(s/N)", "não")):
            with self.subTest(default=default):
                t = self.start("confirm", "Prosseguir?", "--default", default)
                tmux_wait_for(t, "? Prosseguir? " + hint)
                tmux_send(t, "Enter")
                self.finish(t, "RESPOSTA: " + answer)

    def test_typed_answers(self):
        for typed, answer in (("s", "sim"), ("SIM", "sim"), ("y", "sim"), ("n", "não"), ("não", "não")):
            with self.subTest(typed=typed):
                default = "não" if answer == "sim" else "sim"
                t = self.start("confirm", "Vault não existe. Deseja criar?", "--default", default)
                tmux_wait_for(t, "? Vault não existe. Deseja criar?")
                tmux_send(t, typed, literal=True)
                tmux_send(t, "Enter")
                self.finish(t, "RESPOSTA: " + answer)

    def test_other_words_are_refused(self):
        t = self.start("confirm", "Prosseguir?", "--default", "sim")
        tmux_wait_for(t, "? Prosseguir? (S/n)")
        tmux_send(t, "talvez", literal=True)
        tmux_send(t, "Enter")
        tmux_wait_for(t, "✗ responda s (sim) ou n (não)")
        tmux_send(t, "n", literal=True)
        tmux_send(t, "Enter")
        screen = self.finish(t, "RESPOSTA: não")
        self.assertIn("? Prosseguir? Não", screen)


class SelectTest(PromptTestCase):
    OPTIONS = "Claude,Codex,Ambos"

    def test_enter_takes_the_default(self):
        t = self.start("select", "Qual runtime deseja configurar?", "--options", self.OPTIONS, "--default", "Ambos")
        screen = tmux_wait_for(t, "› Ambos")
        self.assertIn("  Claude\n  Codex\n› Ambos", screen)
        tmux_send(t, "Enter")
        screen = self.finish(t, "RESPOSTA: Ambos")
        self.assertIn("? Qual runtime deseja configurar? Ambos\n", screen)
        self.assertNotIn("  Claude", screen, "a lista some depois da escolha")

    def test_arrows_move_from_the_default_and_wrap(self):
        t = self.start("select", "Qual runtime deseja configurar?", "--options", self.OPTIONS, "--default", "Codex")
        tmux_wait_for(t, "› Codex")
        tmux_send(t, "Up")
        tmux_wait_for(t, "› Claude")
        tmux_send(t, "Up")
        tmux_wait_for(t, "› Ambos")
        tmux_send(t, "Down")
        tmux_wait_for(t, "› Claude")
        tmux_send(t, "j", literal=True)
        tmux_wait_for(t, "› Codex")
        tmux_send(t, "k", literal=True)
        tmux_wait_for(t, "› Claude")
        tmux_send(t, "Enter")
        self.finish(t, "RESPOSTA: Claude")


class MultiSelectTest(PromptTestCase):
    def test_space_ticks_and_unticks_from_the_defaults(self):
        t = self.start("multi", "Documentos a gerar:", "--options", "Arquitetura,Domínios,Fluxos",
                       "--defaults", "Arquitetura,Fluxos")
        screen = tmux_wait_for(t, "[x] Fluxos")
        self.assertIn("› [x] Arquitetura\n  [ ] Domínios\n  [x] Fluxos", screen)
        tmux_send(t, "Space")
        tmux_wait_for(t, "› [ ] Arquitetura")
        tmux_send(t, "Down")
        tmux_send(t, "Space")
        tmux_wait_for(t, "› [x] Domínios")
        tmux_send(t, "Enter")
        screen = self.finish(t, "RESPOSTA: [Domínios|Fluxos]")
        self.assertIn("? Documentos a gerar: Domínios, Fluxos\n", screen)

    def test_nothing_ticked_gives_an_empty_list(self):
        t = self.start("multi", "Zelvo pode instalar automaticamente:", "--options", "Filesystem MCP,Memory MCP",
                       "--defaults", "Memory MCP")
        tmux_wait_for(t, "[x] Memory MCP")
        tmux_send(t, "Up")
        tmux_wait_for(t, "› [x] Memory MCP")
        tmux_send(t, "Space")
        tmux_wait_for(t, "› [ ] Memory MCP")
        tmux_send(t, "Enter")
        self.finish(t, "RESPOSTA: []")


class InterruptTest(PromptTestCase):
    CASES = (
        ("input", ["input", "Nome:", "--default", "x"], "? Nome: (x)"),
        ("password", ["password", "Senha:"], "? Senha:"),
        ("confirm", ["confirm", "Prosseguir?", "--default", "sim"], "? Prosseguir?"),
        ("select", ["select", "Runtime:", "--options", "A,B"], "› A"),
        ("multi", ["multi", "MCPs:", "--options", "A,B"], "› [ ] A"),
    )

    def test_ctrl_c_is_the_interrupted_error_and_restores_the_terminal(self):
        for name, args, ready in self.CASES:
            with self.subTest(prompt=name):
                t = self.start(*args, shell_suffix='; echo "STATUS=$?"; stty -a')
                tmux_wait_for(t, ready)
                tmux_send(t, "C-c")
                screen = tmux_wait_for(t, "STATUS=")
                self.assertIn("ERRO [interrompido]: interrompido pelo usuário", screen)
                self.assertIn("STATUS=1", screen)
                settings = tmux_wait_for(t, "icanon")
                for flag in ("icanon", "echo", "isig", "icrnl"):
                    self.assertRegex(settings, r"(?<![-\w])%s(?![\w])" % flag,
                                     "o modo do terminal não foi restaurado: -%s" % flag)

    def test_a_fatal_signal_during_a_prompt_restores_the_terminal(self):
        # Signals whose default ends the process (INT and QUIT are ignored by
        # a background job of the shell, so they cannot be sent this way).
        for signal_name in ("TERM", "HUP", "USR1", "USR2", "ALRM", "VTALRM", "RTMIN+3"):
            with self.subTest(signal=signal_name):
                t = self.start("input", "Nome:", "--default", "x",
                               shell_suffix='& echo "PID=$!"; wait $!; echo "STATUS=$?"; stty -a')
                screen = tmux_wait_for(t, "? Nome: (x)")
                pid = re.search(r"PID=(\d+)", screen).group(1)
                subprocess.run(["kill", "-" + signal_name, pid], check=True)
                tmux_wait_for(t, "STATUS=")
                settings = tmux_wait_for(t, "icanon")
                for flag in ("icanon", "echo", "isig", "icrnl"):
                    self.assertRegex(settings, r"(?<![-\w])%s(?![\w])" % flag,
                                     "o modo do terminal não foi restaurado: -%s" % flag)

    def test_exit_status_of_the_interrupted_driver(self):
        t = self.start("input", "Nome:")
        tmux_wait_for(t, "? Nome:")
        tmux_send(t, "C-c")
        self.finish(t, "ERRO [interrompido]", status=1)


class TerminalSourceTest(PromptTestCase):
    def test_no_terminal_at_all_is_a_clear_error(self):
        result = subprocess.run(["setsid", "-w", DRIVER, "input", "Nome:", "--default", "x"],
                                stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=20)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn("ERRO [sem terminal]: nenhum terminal interativo disponível", result.stdout)

    def test_redirected_input_still_reads_the_terminal(self):
        t = self.start("input", "Nome:", "--default", "x", shell_suffix="</dev/null")
        tmux_wait_for(t, "? Nome: (x)")
        tmux_send(t, "Ana", literal=True)
        tmux_send(t, "Enter")
        self.finish(t, "RESPOSTA: Ana")


class SessionQuestionTest(PromptTestCase):
    def test_question_is_drawn_below_the_redrawn_screen_and_logged(self):
        log = tempfile.NamedTemporaryFile(prefix="zelvo-prompt-", suffix=".log", delete=False)
        log.close()
        self.addCleanup(os.unlink, log.name)
        t = self.start("select", "O que deseja fazer?", "--options", "[S] Substituir,[I] Ignorar",
                       "--default", "[I] Ignorar", "--session", log.name,
                       "--detail", "Arquivo já existe:", "--detail", "", "--detail", ".zelvo/config.json")
        screen = tmux_wait_for(t, "› [I] Ignorar")
        banner = screen.index("Zelvo Ruvek")
        detail = screen.index(".zelvo/config.json")
        question = screen.index("? O que deseja fazer?")
        self.assertLess(banner, detail)
        self.assertLess(detail, question)
        tmux_send(t, "Enter")
        self.finish(t, "RESPOSTA: [I] Ignorar")
        with open(log.name, encoding="utf-8") as f:
            lines = f.read().splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertRegex(lines[0], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d) "
                                   r"Pergunta seleção: O que deseja fazer\?$")


if __name__ == "__main__":
    unittest.main()
