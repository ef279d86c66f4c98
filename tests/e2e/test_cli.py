"""The command tree as a user meets it: help, errors, exit status, completion."""

import subprocess
import unittest

from harness import ZelvoTestCase

COMMANDS = ["init", "repair", "doctor", "bootstrap", "login", "register", "logout", "account",
            "workspace", "studio", "mcp-cloud"]


class CommandTree(ZelvoTestCase):
    def test_root_help_lists_commands_but_not_the_hidden_one(self):
        for args in ([], ["--help"], ["-h"], ["help"]):
            result = self.zelvo(*args)
            self.assertEqual(result.returncode, 0, args)
            self.assertIn("Zelvo Ruvek é um bootstrapper para Obsidian", result.stdout)
            for command in COMMANDS:
                self.assertIn("\n  " + command + " ", result.stdout)
            self.assertNotIn("studio-server", result.stdout)
            self.assertIn("--config string", result.stdout)

    def test_subcommand_help_texts(self):
        cases = [
            (["workspace", "sync", "--help"], "Conflitos são preservados em AI/Conflicts"),
            (["help", "workspace", "sync"], "Sincroniza documentos Markdown do Vault"),
            (["workspace"], "Sincroniza manualmente o Vault com um Workspace"),
            (["mcp-cloud", "-h"], "Configura Claude e Codex para usar os Cloud Agents PRO"),
            (["bootstrap", "--help"], "Executa o Bootstrap de Projeto usando Claude Code ou Codex CLI local"),
            (["doctor", "--help"], "Verifica a saúde da instalação Zelvo"),
        ]
        for args, text in cases:
            result = self.zelvo(*args)
            self.assertEqual(result.returncode, 0, args)
            self.assertIn(text, result.stdout, args)

    def test_every_way_of_asking_shows_the_command_flags(self):
        # zelvo gives the parser only the flags of the commands a run names:
        # each way in must still find them, and a command the words do not
        # name must not take another's flag.
        cases = [
            (["doctor", "--help"], "--vault string"),
            (["help", "doctor"], "--vault string"),
            (["workspace", "sync", "-h"], "--workspace string"),
            (["help", "workspace", "sync"], "--workspace string"),
            (["repair", "--help"], "--install-tools"),
            (["bootstrap", "-h"], "--dangerous-readonly"),
        ]
        for args, flag in cases:
            result = self.zelvo(*args)
            self.assertEqual(result.returncode, 0, args)
            self.assertIn(flag, result.stdout, args)
        bash = self.zelvo("completion", "bash").stdout
        for flag in ("install-tools", "dangerous-readonly", "workspace-path", "vault"):
            self.assertIn(flag, bash)
        taken = self.zelvo("doctor", "--install-tools")
        self.assertEqual(taken.returncode, 1)
        self.assertIn("unknown flag: --install-tools", taken.stderr)

    def test_unknown_command_points_to_help(self):
        result = self.zelvo("frobnicate")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, "")
        self.assertEqual(result.stderr,
                         'Error: unknown command "frobnicate" for "zelvo"\n'
                         "Run 'zelvo --help' for usage.\n"
                         'unknown command "frobnicate" for "zelvo"\n')

    def test_errors_print_usage_then_the_message_again(self):
        result = self.zelvo("doctor", "--no-such-flag")
        self.assertEqual(result.returncode, 1)
        lines = result.stderr.splitlines()
        self.assertEqual(lines[0], "Error: unknown flag: --no-such-flag")
        self.assertIn("Usage:", lines)
        self.assertIn("  zelvo doctor [flags]", lines)
        self.assertEqual(lines[-1], "unknown flag: --no-such-flag")

    def test_missing_flag_value(self):
        result = self.zelvo("--config")
        self.assertEqual(result.returncode, 1)
        self.assertIn("Error: flag needs an argument: --config", result.stderr)

    def test_hidden_command_runs(self):
        result = self.zelvo("studio-server", "--help")
        self.assertEqual(result.returncode, 0)
        self.assertIn("Inicia o bridge local do Zelvo Studio", result.stdout)

    def test_completion_scripts_load_in_their_shells(self):
        bash = self.zelvo("completion", "bash")
        self.assertEqual(bash.returncode, 0)
        probe = bash.stdout + (
            '\nCOMP_WORDS=(zelvo workspace ""); COMP_CWORD=2; _zelvo; echo "${COMPREPLY[*]}"\n')
        offered = subprocess.run(["bash", "-c", probe], capture_output=True, text=True)
        self.assertEqual(offered.returncode, 0, offered.stderr)
        for sub in ("list", "create", "invite", "accept", "members", "sync"):
            self.assertIn(sub, offered.stdout.split())
        for shell in ("zsh", "fish"):
            result = self.zelvo("completion", shell)
            self.assertEqual(result.returncode, 0)
            self.assertIn("zelvo", result.stdout)
            self.assertNotIn("studio-server", result.stdout)


if __name__ == "__main__":
    unittest.main()
