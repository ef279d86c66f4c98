"""The account commands (register, login, account, logout) run for real
against the fake cloud service, with a temporary home."""

import json
import os
import stat
import unittest

from harness import (FakeCloud, ZelvoTestCase, closed_port, files_containing, tmux_available, tmux_capture,
                     tmux_kill, tmux_send, tmux_start_zelvo, tmux_wait_exit, tmux_wait_for)

PASSWORD = "Senha-Única 7 "  # with a trailing blank, sent as given
HINT = "Use `zelvo login` para entrar ou `zelvo register` para criar uma conta."


class AccountCommands(ZelvoTestCase):
    # The service the tests talk to: the fake (faults on demand) or zelvo-cloud.
    cloud_class = FakeCloud

    def setUp(self):
        super().setUp()
        self.cloud = self.cloud_class()
        self.addCleanup(self.cloud.stop)
        self.home.env["ZELVO_CLOUD_API_URL"] = self.cloud.origin
        self.session_file = self.home.env["ZELVO_CLOUD_SESSION_FILE"]
        self.addCleanup(self.assert_password_nowhere)
        self.outputs = []

    def run_ok(self, *args):
        done = self.zelvo(*args)
        self.outputs.append(done.stdout + done.stderr)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        return done

    def run_fail(self, *args):
        done = self.zelvo(*args)
        self.outputs.append(done.stdout + done.stderr)
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        return done

    def assert_password_nowhere(self):
        for output in self.outputs:
            self.assertNotIn(PASSWORD.strip(), output)
        self.assertEqual(files_containing(self.home.root, PASSWORD.strip()), [])

    def register(self):
        return self.run_ok("register", "--name", "Ana Souza", "--email", "ana@zelvo.dev", "--password", PASSWORD)

    def stored(self):
        with open(self.session_file, encoding="utf-8") as f:
            return json.load(f)

    def test_register_stores_a_private_session_and_shows_the_account(self):
        done = self.register()
        self.assertIn("Zelvo Cloud\n\nAPI: %s\nUsuário: Ana Souza <ana@zelvo.dev>\n" % self.cloud.api_url, done.stdout)
        self.assertNotIn("Sessão local", done.stdout)
        self.assertIn("Criar conta Zelvo Cloud", done.stdout)

        session = self.stored()
        self.assertEqual(list(session), ["base_url", "access_token", "refresh_token", "token_type", "user",
                                         "updated_at"])
        self.assertEqual(session["base_url"], self.cloud.api_url)
        self.assertEqual(session["token_type"], "Bearer")
        self.assertEqual(session["user"]["email"], "ana@zelvo.dev")
        self.assertEqual(stat.S_IMODE(os.stat(self.session_file).st_mode), 0o600)
        self.assertEqual(stat.S_IMODE(os.stat(os.path.dirname(self.session_file)).st_mode), 0o700)
        with open(self.session_file, encoding="utf-8") as f:
            text = f.read()
        self.assertTrue(text.endswith("}\n") and not text.endswith("\n\n"))

    def test_login_account_and_logout(self):
        self.register()
        os.remove(self.session_file)
        done = self.run_ok("login", "--email", "  ana@zelvo.dev ", "--password", PASSWORD)
        self.assertIn("Entrar no Zelvo Cloud", done.stdout)
        self.assertIn("Usuário: Ana Souza <ana@zelvo.dev>", done.stdout)
        refresh_token = self.stored()["refresh_token"]

        done = self.run_ok("account")
        self.assertIn("API: %s\nSessão local: %s\nUsuário: Ana Souza <ana@zelvo.dev>\n"
                      % (self.cloud.api_url, self.session_file), done.stdout)

        done = self.run_ok("logout")
        self.assertEqual(done.stdout, "Sessão Zelvo Cloud removida.\n")
        self.assertFalse(os.path.exists(self.session_file))
        status, _ = self.cloud.api("POST", "/auth/refresh", {"refreshToken": refresh_token})
        self.assertEqual(status, 401, "logout revokes the refresh token")

    def test_the_password_is_sent_as_given(self):
        self.register()
        self.run_ok("login", "--email", "ana@zelvo.dev", "--password", PASSWORD)
        done = self.run_fail("login", "--email", "ana@zelvo.dev", "--password", PASSWORD.strip())
        self.assertIn("Zelvo Cloud retornou HTTP 401: Credenciais inválidas", done.stderr)

    def test_account_refreshes_an_expired_session_and_keeps_the_new_tokens(self):
        self.register()
        first = self.stored()
        self.cloud.expire_access_tokens()
        done = self.run_ok("account")
        self.assertIn("Usuário: Ana Souza <ana@zelvo.dev>", done.stdout)
        second = self.stored()
        self.assertNotEqual(second["access_token"], first["access_token"])
        self.assertNotEqual(second["refresh_token"], first["refresh_token"])
        # The stored refresh token is the live one: it works once more.
        self.cloud.expire_access_tokens()
        done = self.run_ok("account")
        self.assertIn("Usuário: Ana Souza <ana@zelvo.dev>", done.stdout)

    def test_a_refused_login_is_an_error_and_writes_nothing(self):
        self.register()
        os.remove(self.session_file)
        done = self.run_fail("login", "--email", "ana@zelvo.dev", "--password", "errada")
        self.assertIn("Zelvo Cloud retornou HTTP 401: Credenciais inválidas", done.stderr)
        self.assertFalse(os.path.exists(self.session_file))

        done = self.run_fail("register", "--name", "Outra", "--email", "ana@zelvo.dev", "--password", "segredo-2")
        self.assertIn("Zelvo Cloud retornou HTTP 409: E-mail já cadastrado", done.stderr)

    def test_a_service_that_is_down(self):
        self.register()
        down = "http://127.0.0.1:%d" % closed_port()
        done = self.run_ok("account", "--api-url", down)
        self.assertIn("API: %s/api/v1\n" % down, done.stdout)
        self.assertIn("não foi possível conectar", done.stdout)
        self.assertIn(HINT, done.stdout)

        done = self.run_fail("login", "--api-url", down, "--email", "ana@zelvo.dev", "--password", PASSWORD)
        self.assertIn("não foi possível conectar", done.stderr)

        # Logging out still removes the local session.
        done = self.run_ok("logout", "--api-url", down)
        self.assertEqual(done.stdout, "Sessão Zelvo Cloud removida.\n")
        self.assertFalse(os.path.exists(self.session_file))

    def test_a_service_error_during_account_is_shown_as_not_connected(self):
        self.register()
        self.cloud.add_fault(path="/auth/me", status=503, body="manutenção programada")
        done = self.run_ok("account")
        self.assertIn("\nZelvo Cloud retornou HTTP 503: manutenção programada\n\n" + HINT, done.stdout)

    def test_without_a_session(self):
        done = self.run_ok("logout")
        self.assertEqual(done.stdout, "Sessão Zelvo Cloud removida.\n")

        done = self.run_ok("account")
        self.assertIn("API: %s\nSessão local: %s\n" % (self.cloud.api_url, self.session_file), done.stdout)
        self.assertIn(HINT, done.stdout)
        self.assertNotIn("Usuário:", done.stdout)

        del self.home.env["ZELVO_CLOUD_API_URL"]
        done = self.run_ok("account")
        self.assertRegex(done.stdout, r"API: https://[^\n]+/api/v1\n")

    def test_a_corrupt_session_file_is_reported_and_kept(self):
        os.makedirs(os.path.dirname(self.session_file), exist_ok=True)
        with open(self.session_file, "w", encoding="utf-8") as f:
            f.write('{"access_token": ')
        for command in ("account", "logout"):
            done = self.run_fail(command)
            self.assertIn("sessão Zelvo Cloud inválida em %s" % self.session_file, done.stderr)
            with open(self.session_file, encoding="utf-8") as f:
                self.assertEqual(f.read(), '{"access_token": ')

    def test_the_default_session_file_lives_in_the_configuration_folder(self):
        del self.home.env["ZELVO_CLOUD_SESSION_FILE"]
        self.session_file = os.path.join(self.home.env["XDG_CONFIG_HOME"], "Zelvo Ruvek", "cloud-session.json")
        self.register()
        self.assertEqual(self.stored()["user"]["email"], "ana@zelvo.dev")
        self.assertEqual(stat.S_IMODE(os.stat(self.session_file).st_mode), 0o600)

    def test_the_password_can_come_from_standard_input(self):
        # A flag is visible to every user in `ps`; a pipe is not.
        done = self.zelvo("register", "--name", "Ana Souza", "--email", "ana@zelvo.dev", "--password-stdin",
                          input=PASSWORD + "\r\n" + "linha seguinte ignorada\n")
        self.outputs.append(done.stdout + done.stderr)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("Usuário: Ana Souza <ana@zelvo.dev>", done.stdout)
        os.remove(self.session_file)
        done = self.zelvo("login", "--email", "ana@zelvo.dev", "--password-stdin", input=PASSWORD + "\n")
        self.outputs.append(done.stdout + done.stderr)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(self.stored()["user"]["email"], "ana@zelvo.dev")

        for args, stdin, error in [
            (("login", "--email", "ana@zelvo.dev", "--password-stdin"), "", "--password-stdin: entrada padrão vazia"),
            (("login", "--email", "ana@zelvo.dev", "--password-stdin"), "\n", "primeira linha da entrada padrão está vazia"),
            (("login", "--password-stdin"), PASSWORD, "--password-stdin exige --email"),
            (("register", "--email", "b@zelvo.dev", "--password-stdin"), PASSWORD, "--password-stdin exige --name"),
            (("login", "--email", "ana@zelvo.dev", "--password", "x", "--password-stdin"), PASSWORD,
             "use --password ou --password-stdin, não os dois"),
        ]:
            done = self.zelvo(*args, input=stdin)
            self.outputs.append(done.stdout + done.stderr)
            self.assertEqual(done.returncode, 1, args)
            self.assertIn(error, done.stderr)

    def test_one_line_fields_from_the_service_print_on_one_line(self):
        self.register()
        self.cloud.add_fault(path="/auth/me", status=200, contentType="application/json",
                             body=json.dumps({"user": {"id": "u", "name": "Ana\x1b]0;t\x07",
                                                       "email": "a@b\r\nUsuário: root"}}))
        done = self.run_ok("account")
        self.assertNotIn("\nUsuário: root", done.stdout)
        self.assertIn("Usuário: Ana]0;t <a@b  Usuário: root>\n", done.stdout)
        # A refusal's message is one line too.
        self.cloud.add_fault(path="/auth/me", status=503, body="fora do ar\nUsuário: root")
        done = self.run_ok("account")
        self.assertIn("\nZelvo Cloud retornou HTTP 503: fora do ar Usuário: root\n\n" + HINT, done.stdout)

    def test_a_refreshed_session_that_cannot_be_saved_is_said(self):
        self.register()
        folder = os.path.dirname(self.session_file)
        lock_folder(self, folder)
        self.cloud.expire_access_tokens()
        done = self.run_ok("account")
        self.assertIn("Usuário: Ana Souza <ana@zelvo.dev>", done.stdout)
        self.assertIn("aviso: a sessão Zelvo Cloud renovada não pôde ser salva (", done.stderr)
        self.assertIn("a próxima execução precisará de `zelvo login`", done.stderr)

    def test_a_session_file_that_is_no_regular_file_is_a_clear_error(self):
        os.makedirs(os.path.dirname(self.session_file), exist_ok=True)
        for make in (lambda: os.mkfifo(self.session_file), lambda: os.symlink("/dev/zero", self.session_file)):
            make()
            done = self.zelvo("account", timeout=20)
            self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
            self.assertIn("ler sessão Zelvo Cloud: %s não é um arquivo comum" % self.session_file, done.stderr)
            self.assertNotIn("bad_alloc", done.stderr)
            os.remove(self.session_file)


def lock_folder(test, folder):
    """Makes `folder` refuse new files, as a full disk or an immutable folder
    would: read-only for a user, immutable (chattr +i) for root; skips the test
    where neither can be done."""
    if os.geteuid() != 0:
        os.chmod(folder, 0o500)
        test.addCleanup(os.chmod, folder, 0o700)
        return
    import subprocess
    if subprocess.run(["chattr", "+i", folder], capture_output=True).returncode != 0:
        test.skipTest("chattr +i não disponível")
    test.addCleanup(subprocess.run, ["chattr", "-i", folder], capture_output=True)


@unittest.skipUnless(tmux_available(), "tmux is not installed")
class AccountPrompts(ZelvoTestCase):
    """Credentials asked in a real terminal."""
    # The service the tests talk to: the fake (faults on demand) or zelvo-cloud.
    cloud_class = FakeCloud

    def setUp(self):
        super().setUp()
        self.cloud = self.cloud_class()
        self.addCleanup(self.cloud.stop)
        self.home.env["ZELVO_CLOUD_API_URL"] = self.cloud.origin
        status, _ = self.cloud.api("POST", "/auth/register",
                                   {"name": "Ana", "email": "ana@zelvo.dev", "password": PASSWORD})
        self.assertEqual(status, 201)

    def start(self, *args):
        t = tmux_start_zelvo(self.home, list(args))
        self.addCleanup(tmux_kill, t)
        return t

    def test_login_with_only_the_email_asks_only_for_the_masked_password(self):
        t = self.start("login", "--email", "ana@zelvo.dev")
        screen = tmux_wait_for(t, "Senha:")
        self.assertNotIn("E-mail:", screen)
        tmux_send(t, PASSWORD, literal=True)
        tmux_send(t, "Enter")
        self.assertEqual(tmux_wait_exit(t), 0, tmux_capture(t))
        screen = tmux_capture(t)
        self.assertIn("Usuário: Ana <ana@zelvo.dev>", screen)
        self.assertNotIn(PASSWORD.strip(), screen)
        self.assertIn("*" * len(PASSWORD), screen)
        self.assertEqual(files_containing(self.home.root, PASSWORD.strip()), [])

    def test_login_without_flags_asks_for_both(self):
        t = self.start("login")
        tmux_wait_for(t, "E-mail:")
        tmux_send(t, "ana@zelvo.dev", literal=True)
        tmux_send(t, "Enter")
        tmux_wait_for(t, "Senha:")
        tmux_send(t, PASSWORD, literal=True)
        tmux_send(t, "Enter")
        self.assertEqual(tmux_wait_exit(t), 0, tmux_capture(t))
        self.assertIn("Usuário: Ana <ana@zelvo.dev>", tmux_capture(t))

    def test_register_asks_the_name_first(self):
        t = self.start("register", "--email", "bia@zelvo.dev", "--password", "outra-senha")
        tmux_wait_for(t, "Nome:")
        tmux_send(t, "Bia", literal=True)
        tmux_send(t, "Enter")
        self.assertEqual(tmux_wait_exit(t), 0, tmux_capture(t))
        self.assertIn("Usuário: Bia <bia@zelvo.dev>", tmux_capture(t))

    def test_interrupting_a_prompt_fails_without_a_session(self):
        t = self.start("login", "--email", "ana@zelvo.dev")
        tmux_wait_for(t, "Senha:")
        tmux_send(t, "C-c")
        self.assertEqual(tmux_wait_exit(t), 1, tmux_capture(t))
        self.assertFalse(os.path.exists(self.home.env["ZELVO_CLOUD_SESSION_FILE"]))


if __name__ == "__main__":
    unittest.main()
