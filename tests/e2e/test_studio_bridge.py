"""`zelvo studio-server` run for real: its start-up line and signals, who may
call it, its answers to bad input, the event stream, the vault routes, the
install run with fake programs and opening a path."""

import json
import os
import signal
import socket
import stat
import subprocess
import threading
import time
import unittest

from bridge_client import Bridge
from harness import (FAKE_PROGRAM_NAMES, ROOT_WITHOUT_OVERRIDE, FakeProgramsTestCase, ZelvoTestCase,
                     can_drop_privileges, closed_port, fake_calls, fake_npm_install, make_fake_bin, read_text)

PAYLOAD_INVALID = "payload inválido"


class BridgeTestCase(ZelvoTestCase):
    def setUp(self):
        super().setUp()
        # No test may reach the real service.
        self.home.env["ZELVO_CLOUD_API_URL"] = "http://127.0.0.1:%d" % closed_port()

    def start_bridge(self, **kwargs):
        bridge = Bridge(self.home, **kwargs)
        self.addCleanup(bridge.stop)
        return bridge


class StartAndStop(BridgeTestCase):
    def test_json_line_and_both_signals_end_it_with_status_zero(self):
        for sig in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal=sig):
                bridge = Bridge(self.home)
                self.assertEqual(list(json.loads(bridge.first_line)), ["url"])
                self.assertRegex(bridge.url, r"^http://127\.0\.0\.1:\d+$")
                # An open event stream must not hold the process up.
                stream = bridge.open_events()
                self.addCleanup(stream.close)
                started = time.time()
                self.assertEqual(bridge.stop(sig), 0)
                self.assertLess(time.time() - started, 2.5)
                self.assertEqual(bridge.proc.stdout.closed, True)

    def test_text_line_without_json(self):
        proc = subprocess.Popen([os.environ["ZELVO_BIN"], "studio-server"], env=self.home.env, cwd=self.home.project,
                                stdout=subprocess.PIPE, text=True)
        line = proc.stdout.readline()
        proc.terminate()
        self.assertEqual(proc.wait(timeout=5), 0)
        rest = proc.stdout.read()
        proc.stdout.close()
        self.assertRegex(line, r"^Zelvo Studio Core Bridge disponível em http://127\.0\.0\.1:\d+\n$")
        self.assertEqual(rest, "")

    def test_project_folder_is_home_unless_the_variables_name_one(self):
        cases = [
            ({}, self.home.home),
            ({"ZELVO_PROJECT_DIR": self.home.project}, self.home.project),
            ({"ZELVO_STUDIO_PROJECT_DIR": "  %s  " % self.home.project, "ZELVO_PROJECT_DIR": "/tmp"},
             self.home.project),
        ]
        for env, expected in cases:
            with self.subTest(env=env):
                bridge = self.start_bridge(env=env)
                self.assertEqual(bridge.json("GET", "/api/status")["project_dir"], expected)

    def test_two_bridges_get_two_ports_and_a_taken_address_fails_quietly(self):
        first = self.start_bridge()
        second = self.start_bridge()
        self.assertNotEqual(first.port, second.port)
        done = self.zelvo("studio-server", "--addr", "127.0.0.1:%d" % first.port, timeout=10)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stdout, "")
        self.assertIn("127.0.0.1:%d" % first.port, done.stderr)


class Callers(BridgeTestCase):
    def setUp(self):
        super().setUp()
        self.bridge = self.start_bridge()

    def test_host_header(self):
        port = self.bridge.port
        for host, allowed in [("127.0.0.1:%d" % port, True), ("localhost:%d" % port, True),
                              ("LOCALHOST:%d" % port, True), ("[::1]:%d" % port, True),
                              ("evil.example:%d" % port, False), ("127.0.0.1", False),
                              ("127.0.0.1:%d" % (port + 1), False), ("localhost.evil.example:%d" % port, False)]:
            with self.subTest(host=host):
                status, text = self.bridge.error("GET", "/", headers={"Host": host})
                if allowed:
                    self.assertEqual(status, 200, text)
                else:
                    self.assertEqual((status, text), (403, "host não permitido"))

    def test_origin_header_on_requests_and_preflights(self):
        bridge = self.start_bridge(args=["--allow-origin", "http://localhost:1420",
                                         "--allow-origin", "HTTP://127.0.0.1:5173/"])
        allowed = ["tauri://localhost", "http://tauri.localhost", "https://tauri.localhost", "http://localhost:1420",
                   "http://127.0.0.1:5173"]
        # Loopback pages are refused unless named: any local development
        # server could otherwise drive the bridge.
        refused = ["null", "https://evil.example", "http://localhost.evil.example", "http://127.0.0.1.evil:80",
                   "https://localhost:1420", "http://[::1]:5173", "tauri://evil", "http://localhost",
                   "http://localhost:8000", "http://127.0.0.1:1420", "http://localhost:5173"]
        for origin in allowed:
            with self.subTest(origin=origin):
                status, headers, _ = bridge.request(
                    "OPTIONS", "/api/nothing", headers={"Origin": origin, "Access-Control-Request-Method": "POST"})
                self.assertEqual(status, 204)
                self.assertEqual(headers["access-control-allow-origin"], origin)
                self.assertEqual(headers["access-control-allow-methods"], "GET, POST, PATCH, DELETE, OPTIONS")
                self.assertEqual(headers["access-control-allow-headers"], "Content-Type, Authorization")
                self.assertEqual(headers["access-control-expose-headers"], "Content-Type")
                # Answers made at once and on a worker both name the origin back.
                for path in ("/", "/api/cloud/status"):
                    status, headers, text = bridge.request("GET", path, headers={"Origin": origin})
                    self.assertEqual(status, 200, text)
                    self.assertEqual(headers["access-control-allow-origin"], origin)
        for origin in refused:
            for method in ("OPTIONS", "GET", "POST"):
                with self.subTest(origin=origin, method=method):
                    status, text = bridge.error(method, "/api/run", headers={"Origin": origin})
                    self.assertEqual((status, text), (403, "origem não permitida"))
        # A simple request (no preflight) from a page is refused before any
        # work: the vault choice is not saved.
        vault = os.path.join(self.home.root, "vault")
        os.makedirs(vault)
        config = os.path.join(self.home.home, ".zelvo", "config.json")
        for content_type in ("text/plain", "application/x-www-form-urlencoded"):
            with self.subTest(content_type=content_type):
                status, text = bridge.error("POST", "/api/vault/analyze", {"path": vault},
                                            headers={"Origin": "http://localhost:8000", "Content-Type": content_type})
                self.assertEqual((status, text), (403, "origem não permitida"))
                self.assertFalse(os.path.exists(config))
        # Nothing was started by the refused POSTs.
        self.assertEqual(bridge.json("POST", "/api/vault/analyze", {"path": "/nowhere"})["exists"], False)

    def test_only_loopback_origins_may_be_named(self):
        for origin in ["http://evil.example", "http://192.168.0.10:1420", "localhost:1420", "http://localhost:1420/x"]:
            with self.subTest(origin=origin):
                done = self.zelvo("studio-server", "--allow-origin", origin, timeout=10)
                self.assertEqual(done.returncode, 1)
                self.assertEqual(done.stdout, "")
                self.assertIn("--allow-origin aceita só origens de loopback", done.stderr)

    def test_without_origin_passes_and_bodies_are_capped(self):
        status, headers, text = self.bridge.request("GET", "/nothing")
        self.assertEqual(status, 200)
        self.assertEqual(json.loads(text), {"name": "Zelvo Studio Core Bridge", "status": "ok"})
        self.assertEqual(headers["content-type"], "application/json; charset=utf-8")
        self.assertTrue(text.endswith("}\n"))
        big = json.dumps({"path": "x" * (1 << 20)})
        status, _, _ = self.bridge.request("POST", "/api/vault/analyze", raw_body=big,
                                           headers={"Content-Type": "application/json"})
        self.assertEqual(status, 413)
        # The server still answers afterwards.
        self.assertEqual(self.bridge.request("GET", "/")[0], 200)

    def test_slow_header_sender_does_not_hold_other_requests(self):
        slow = socket.create_connection(("127.0.0.1", self.bridge.port))
        self.addCleanup(slow.close)
        slow.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n" % self.bridge.port)
        for _ in range(3):
            self.assertEqual(self.bridge.request("GET", "/")[0], 200)
        # A client that stops sending is answered and dropped after the read
        # time limit.
        slow.settimeout(15)
        answer = slow.recv(1024)
        self.assertTrue(answer == b"" or answer.startswith(b"HTTP/1.1 400 "), answer)


class Limits(BridgeTestCase):
    """What a hostile or broken local client can do to the bridge."""

    def setUp(self):
        super().setUp()
        self.bridge = self.start_bridge(env={"ZELVO_PROJECT_DIR": self.home.project})

    def raw(self, data, timeout=30):
        """Sends raw bytes on a new connection; everything it answers until closed."""
        sock = socket.create_connection(("127.0.0.1", self.bridge.port), timeout=timeout)
        try:
            try:
                sock.sendall(data)
            except (BrokenPipeError, ConnectionResetError):
                pass
            sock.shutdown(socket.SHUT_WR)
            answer = b""
            while True:
                try:
                    part = sock.recv(65536)
                except ConnectionResetError:
                    break
                if not part:
                    break
                answer += part
            return answer
        finally:
            sock.close()

    def head(self, method, path, extra=""):
        return ("%s %s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nConnection: close\r\n%s\r\n"
                % (method, path, self.bridge.port, extra)).encode()

    def test_bodies_are_capped_at_one_mebibyte_whatever_the_framing(self):
        big = b"x" * ((1 << 20) + 1)
        chunked = b"".join(b"%x\r\n%s\r\n" % (len(big[i:i + 65536]), big[i:i + 65536])
                           for i in range(0, len(big), 65536)) + b"0\r\n\r\n"
        cases = [
            ("content-length", self.head("POST", "/api/run", "Content-Length: %d\r\n" % len(big)) + big),
            ("chunked", self.head("POST", "/api/run", "Transfer-Encoding: chunked\r\n") + chunked),
            ("form", self.head("POST", "/api/vault/analyze",
                               "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: %d\r\n"
                               % len(big)) + big),
        ]
        for name, data in cases:
            with self.subTest(name):
                answer = self.raw(data)
                self.assertTrue(answer.startswith(b"HTTP/1.1 413 "), answer[:200])
                self.assertIn("corpo da requisição grande demais".encode(), answer)
        # Nothing was started by the refused /api/run.
        self.assertEqual(self.bridge.json("POST", "/api/run"), {"status": "started"})

    def test_a_form_body_under_the_cap_and_a_post_without_body_are_read(self):
        form = "path=" + "x" * (100 << 10)
        status, text = self.bridge.error("POST", "/api/vault/analyze", raw_body=form,
                                         headers={"Content-Type": "application/x-www-form-urlencoded"})
        self.assertEqual((status, text), (400, PAYLOAD_INVALID))
        # No Content-Length at all: an empty body, not a bad request.
        answer = self.raw(self.head("POST", "/api/cloud/logout"))
        self.assertTrue(answer.startswith(b"HTTP/1.1 200 "), answer[:200])
        self.assertIn(b'"authenticated":false', answer)

    def test_the_whole_header_must_arrive_within_ten_seconds(self):
        sock = socket.create_connection(("127.0.0.1", self.bridge.port), timeout=30)
        self.addCleanup(sock.close)
        sock.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n" % self.bridge.port)
        started = time.time()
        closed_after = None
        # One header byte a second, each well within any per-read limit.
        while time.time() - started < 25:
            try:
                sock.sendall(b"X")
            except (BrokenPipeError, ConnectionResetError):
                closed_after = time.time() - started
                break
            sock.settimeout(1)
            try:
                if sock.recv(1024) == b"":
                    closed_after = time.time() - started
                    break
            except socket.timeout:
                pass
            except ConnectionResetError:
                closed_after = time.time() - started
                break
        self.assertIsNotNone(closed_after, "a conexão lenta não foi encerrada em 25 s")
        self.assertLess(closed_after, 13)
        self.assertEqual(self.bridge.request("GET", "/")[0], 200)

    def test_connections_past_the_ceiling_are_refused_at_once(self):
        held = []
        self.addCleanup(lambda: [s.close() for s in held])
        for _ in range(300):
            held.append(socket.create_connection(("127.0.0.1", self.bridge.port), timeout=10))
        started = time.time()
        status, text = self.bridge.error("GET", "/")
        self.assertLess(time.time() - started, 2)
        self.assertEqual(status, 503, text)
        for sock in held:
            sock.close()
        held.clear()
        deadline = time.time() + 5
        while self.bridge.request("GET", "/")[0] != 200:
            self.assertLess(time.time(), deadline)
            time.sleep(0.05)

    def test_many_event_streams_opened_at_once_are_all_served(self):
        streams = []
        self.addCleanup(lambda: [s.close() for s in streams])
        errors = []

        def open_one():
            try:
                streams.append(self.bridge.open_events())
            except Exception as error:  # noqa: BLE001 - reported below
                errors.append(error)

        threads = [threading.Thread(target=open_one) for _ in range(200)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(30)
        self.assertEqual(errors, [])
        self.assertEqual(len(streams), 200)
        vault = os.path.join(self.home.root, "vault")
        os.makedirs(vault)
        self.bridge.json("POST", "/api/vault/analyze", {"path": vault})
        for stream in streams[:20]:
            self.assertEqual(stream.next_event()["type"], "vault:analyzed")
        # Every route's events reach the open streams when emitted, not at
        # the streams' next keep-alive tick (5 s).
        self.bridge.json("POST", "/api/cloud/logout")
        for stream in streams[:20]:
            self.assertEqual(stream.next_event(timeout=3)["type"], "cloud:status")

    def test_received_paths_expand_tilde_but_no_environment_reference(self):
        secret = os.path.join(self.home.root, "segredo-da-sessao.json")
        bridge = self.start_bridge(env={"ZELVO_PROJECT_DIR": self.home.project, "ZELVO_CLOUD_SESSION_FILE": secret})
        for route, body in [("/api/open", {"path": "/x/$HOME/$ZELVO_CLOUD_SESSION_FILE"}),
                            ("/api/open", {"path": "${HOME}"}),
                            ("/api/vault/analyze", {"path": "$HOME"}),
                            ("/api/vault/create", {"path": "/tmp/${ZELVO_CLOUD_SESSION_FILE}"})]:
            with self.subTest(route=route, body=body):
                status, text = bridge.error("POST", route, body)
                self.assertEqual(status, 400, text)
                self.assertNotIn(self.home.home, text)
                self.assertNotIn(secret, text)
        self.assertFalse(os.path.exists(os.path.join(self.home.project, ".zelvo", "config.json")))
        analysis = bridge.json("POST", "/api/vault/analyze", {"path": "~/nada"})
        self.assertEqual(analysis["path"], os.path.join(self.home.home, "nada"))
        status, text = bridge.error("POST", "/api/open", {"path": "~/nada"})
        self.assertEqual(status, 400)
        self.assertIn("~/nada", text)
        self.assertNotIn(self.home.home, text)


class LoopbackOnly(BridgeTestCase):
    def test_other_addresses_are_refused_and_the_url_is_the_bound_one(self):
        for address in ["0.0.0.0:0", ":0", "[::]:0", "192.168.1.10:0", "example.com:0"]:
            with self.subTest(address=address):
                done = self.zelvo("studio-server", "--addr", address, timeout=10)
                self.assertEqual(done.returncode, 1, done.stdout)
                self.assertEqual(done.stdout, "")
                self.assertIn("só escuta em loopback", done.stderr)
        bridge = self.start_bridge(args=["--addr", "localhost:0"])
        self.assertRegex(bridge.url, r"^http://127\.0\.0\.1:\d+$")
        self.assertEqual(bridge.json("GET", "/")["status"], "ok")
        other = self.start_bridge(args=["--addr", "127.0.0.2:0"])
        self.assertRegex(other.url, r"^http://127\.0\.0\.2:\d+$")
        self.assertEqual(other.json("GET", "/", headers={"Host": "127.0.0.2:%d" % other.port})["status"], "ok")


class BadInput(BridgeTestCase):
    def setUp(self):
        super().setUp()
        self.bridge = self.start_bridge(env={"ZELVO_PROJECT_DIR": self.home.project})

    def test_wrong_methods(self):
        for method, path in [("GET", "/api/run"), ("POST", "/api/cloud/status"), ("GET", "/api/cloud/login"),
                             ("GET", "/api/cloud/register"), ("GET", "/api/cloud/logout"),
                             ("GET", "/api/workspaces/sync"), ("GET", "/api/vault/analyze"),
                             ("DELETE", "/api/vault/create"), ("GET", "/api/bootstrap/start"),
                             ("POST", "/api/bootstrap/history"), ("GET", "/api/open")]:
            with self.subTest(method=method, path=path):
                status, headers, text = self.bridge.request(method, path)
                self.assertEqual((status, text), (405, "método inválido\n"))
                self.assertEqual(headers["content-type"], "text/plain; charset=utf-8")
                self.assertEqual(headers["x-content-type-options"], "nosniff")

    def test_bodies_that_are_not_the_record(self):
        bodies = ["", "not json", "[1, 2]", "\"texto\"", "42", "null", "{\"path\": \"/tmp\"} trailing",
                  "{\"path\": \"\\ud800\"", "\xff\xfe"]
        for path in ["/api/vault/analyze", "/api/vault/create", "/api/open", "/api/cloud/login",
                     "/api/cloud/register", "/api/workspaces/sync", "/api/bootstrap/start"]:
            for body in bodies:
                with self.subTest(path=path, body=body):
                    status, text = self.bridge.error("POST", path, raw_body=body.encode("utf-8", "surrogateescape"))
                    self.assertEqual((status, text), (400, PAYLOAD_INVALID))
        wrong_types = [("/api/cloud/login", {"email": 1}), ("/api/cloud/register", {"name": ["Ana"]}),
                       ("/api/workspaces/sync", {"dry_run": "talvez"}), ("/api/open", {"path": "/tmp", "base": False}),
                       ("/api/vault/analyze", {"path": 7}), ("/api/vault/create", {"path": {"a": 1}})]
        for path, body in wrong_types:
            with self.subTest(path=path, body=body):
                self.assertEqual(self.bridge.error("POST", path, body), (400, PAYLOAD_INVALID))
        self.assertEqual(self.bridge.request("GET", "/")[0], 200)

    def test_answers_escape_markup_characters(self):
        folder = os.path.join(self.home.root, "<b>&</b>")
        os.makedirs(folder)
        status, headers, text = self.bridge.request("POST", "/api/vault/analyze", {"path": folder})
        self.assertEqual(status, 200)
        self.assertNotIn("<", text)
        self.assertNotIn("&", text)
        self.assertIn("\\u003cb\\u003e\\u0026\\u003c/b\\u003e", text)
        self.assertEqual(json.loads(text)["path"], folder)


class Vault(BridgeTestCase):
    def setUp(self):
        super().setUp()
        self.bridge = self.start_bridge(env={"ZELVO_PROJECT_DIR": self.home.project})
        self.config = os.path.join(self.home.project, ".zelvo", "config.json")

    def test_missing_path_and_file_are_answers_without_side_effects(self):
        missing = self.bridge.json("POST", "/api/vault/analyze", {"path": os.path.join(self.home.root, "nada")})
        self.assertEqual(missing, {"path": os.path.join(self.home.root, "nada"), "exists": False,
                                   "is_directory": False, "writable": False, "complete": False, "missing": None,
                                   "message": "Diretório não encontrado."})
        a_file = os.path.join(self.home.root, "arquivo.txt")
        with open(a_file, "w") as f:
            f.write("x")
        analysis = self.bridge.json("POST", "/api/vault/analyze", {"path": a_file})
        self.assertEqual((analysis["exists"], analysis["is_directory"], analysis["message"]),
                         (True, False, "O caminho selecionado não é um diretório."))
        self.assertFalse(os.path.exists(self.config))
        for path in (a_file, os.path.join(self.home.root, "nada")):
            with self.subTest(path=path):
                self.assertEqual(self.bridge.error("POST", "/api/vault/create", {"path": path}),
                                 (400, "diretório do Vault inválido: %s" % path))
        self.assertEqual(self.bridge.error("POST", "/api/vault/analyze", {"path": "  "}),
                         (400, "caminho é obrigatório"))

    def test_analyse_then_create_then_analyse_complete(self):
        vault = os.path.join(self.home.root, "vault")
        os.makedirs(vault)
        stream = self.bridge.open_events()
        self.addCleanup(stream.close)
        analysis = self.bridge.json("POST", "/api/vault/analyze", {"path": vault})
        self.assertFalse(analysis["complete"])
        self.assertTrue(analysis["writable"])
        self.assertEqual(analysis["message"], "Vault selecionado não possui o template base do Zelvo (%d itens "
                                              "ausentes)." % len(analysis["missing"]))
        self.assertEqual(json.loads(read_text(self.config))["vault_path"], vault)
        event = stream.next_event()
        self.assertEqual((event["type"], event["status"], event["level"]), ("vault:analyzed", "pending", "warning"))

        created = self.bridge.json("POST", "/api/vault/create", {"path": vault})
        self.assertEqual((created["complete"], created["missing"], created["message"]),
                         (True, [], "Template base do Vault criado com sucesso."))
        events = [stream.next_event(), stream.next_event()]
        self.assertEqual([(e["type"], e["status"]) for e in events],
                         [("config:start", "installing"), ("config:success", "configured")])
        self.assertTrue(os.path.isfile(os.path.join(vault, "AI", "START.md")))
        manifest = json.loads(read_text(os.path.join(self.home.project, ".zelvo", "manifest.json")))
        self.assertTrue(manifest)

        again = self.bridge.json("POST", "/api/vault/analyze", {"path": vault})
        self.assertEqual((again["complete"], again["message"]),
                         (True, "Vault selecionado já possui o template base do Zelvo."))

    @unittest.skipUnless(can_drop_privileges(), "precisa de root para tirar a permissão de escrita")
    def test_unwritable_folder(self):
        vault = os.path.join(self.home.root, "somente-leitura")
        os.makedirs(vault)
        os.chmod(vault, 0o555)
        for folder in (self.home.root, self.home.project):
            os.chmod(folder, 0o777)
        bridge = self.start_bridge(env={"ZELVO_PROJECT_DIR": self.home.project}, wrapper=ROOT_WITHOUT_OVERRIDE)
        analysis = bridge.json("POST", "/api/vault/analyze", {"path": vault})
        self.assertFalse(analysis["writable"])
        self.assertTrue(analysis["message"].startswith(
            "O diretório foi selecionado, mas não parece gravável: "), analysis["message"])
        stream = bridge.open_events()
        self.addCleanup(stream.close)
        status, text = bridge.error("POST", "/api/vault/create", {"path": vault})
        self.assertEqual(status, 400)
        events = stream.events_until(lambda e: e["type"] == "config:error")
        self.assertEqual(events[-1]["message"], text)


class EventsAndRuns(FakeProgramsTestCase):
    PROGRAMS = FAKE_PROGRAM_NAMES + ("xdg-open",)

    def setUp(self):
        super().setUp()
        fake_npm_install(self.npm_prefix, "@modelcontextprotocol/server-filesystem",
                         "@modelcontextprotocol/server-memory")
        self.bridge = Bridge(self.home, env={"ZELVO_PROJECT_DIR": self.home.project})
        self.addCleanup(self.bridge.stop)

    def wait_for_done(self, stream, kind):
        return stream.events_until(lambda e: e["type"] == kind or e["step"] == "done", timeout=120)

    def test_install_run_once_at_a_time_and_history_for_late_subscribers(self):
        live = self.bridge.open_events()
        self.addCleanup(live.close)
        self.assertEqual(self.bridge.json("POST", "/api/run"), {"status": "started"})
        self.assertEqual(self.bridge.json("POST", "/api/run"), {"status": "running"})
        events = self.wait_for_done(live, "done")
        self.assertEqual(events[-1]["type"], "done", events[-1])
        kinds = [(e["type"], e.get("target", "")) for e in events if e["type"] != "log"]
        self.assertEqual(kinds[:6], [("diagnostic:update", t) for t in
                                     ("node", "claude", "codex", "obsidian", "filesystem-mcp", "memory-mcp")])
        configured = [e["target"] for e in events if e["type"] == "config:success"]
        self.assertEqual(configured, ["filesystem-mcp", "vault", "obsidian", "claude-config", "codex-config",
                                      "mcp-config"])
        self.assertTrue(os.path.isfile(self.config))

        # A late subscriber gets the same events first, in the same order.
        late = self.bridge.open_events()
        self.addCleanup(late.close)
        replay = [late.next_event() for _ in events]
        self.assertEqual(replay, events)

        # The flag was cleared: a new run starts.
        deadline = time.time() + 10
        while self.bridge.json("POST", "/api/run")["status"] != "started":
            self.assertLess(time.time(), deadline)
            time.sleep(0.05)
        self.wait_for_done(live, "done")

    def test_failing_run_reaches_the_stream_and_the_server_lives_on(self):
        os.remove(os.path.join(self.bin, "node"))
        for manager in ("apt-get", "dnf", "yum", "pacman", "snap"):
            os.remove(os.path.join(self.bin, manager))
        bridge = Bridge(self.home, env={"ZELVO_PROJECT_DIR": self.home.project})
        self.addCleanup(bridge.stop)
        stream = bridge.open_events()
        self.addCleanup(stream.close)
        self.assertEqual(bridge.json("POST", "/api/run"), {"status": "started"})
        events = stream.events_until(lambda e: e["step"] == "done", timeout=60)
        node_error = [e for e in events if e["type"] == "install:error" and e.get("target") == "node"]
        self.assertEqual(len(node_error), 1)
        self.assertEqual(events[-1]["type"], "install:error")
        self.assertEqual(events[-1]["message"], node_error[0]["message"])
        self.assertEqual((events[-1]["status"], events[-1]["level"]), ("error", "error"))
        self.assertEqual(bridge.request("GET", "/")[0], 200)

    def test_open_path(self):
        vault = os.path.join(self.home.root, "vault")
        os.makedirs(os.path.join(vault, "AI"))
        self.bridge.json("POST", "/api/vault/analyze", {"path": vault})
        outside = os.path.join(self.home.root, "fora")
        os.makedirs(outside)
        os.symlink(outside, os.path.join(vault, "atalho"))
        log = self.home.env["FAKE_LOG"]

        opened = self.bridge.json("POST", "/api/open", {"path": "AI", "base": "vault"})
        self.assertEqual(opened, {"path": os.path.join(vault, "AI"), "status": "opened"})
        self.assertEqual(self.bridge.json("POST", "/api/open", {"path": vault, "base": "vault"})["path"], vault)
        self.assertEqual(self.bridge.json("POST", "/api/open", {"path": outside, "base": "Vault"})["path"], outside)
        refused = [({"path": "..", "base": "vault"}, "permission denied"),
                   ({"path": ".", "base": "vault"}, "permission denied"),
                   ({"path": "../fora", "base": "vault"}, "permission denied"),
                   ({"path": outside, "base": "vault"}, "permission denied"),
                   ({"path": "atalho", "base": "vault"}, "permission denied"),
                   ({"path": "   "}, "invalid argument")]
        for body, message in refused:
            with self.subTest(body=body):
                self.assertEqual(self.bridge.error("POST", "/api/open", body), (400, message))
        status, text = self.bridge.error("POST", "/api/open", {"path": os.path.join(vault, "nada")})
        self.assertEqual(status, 400)
        self.assertIn("no such file or directory", text.lower())
        deadline = time.time() + 5
        while len([c for c in fake_calls(log) if c.startswith("xdg-open")]) < 3 and time.time() < deadline:
            time.sleep(0.05)
        # Started without waiting: they may log in any order.
        self.assertEqual(sorted(c for c in fake_calls(log) if c.startswith("xdg-open")),
                         sorted(["xdg-open " + os.path.join(vault, "AI"), "xdg-open " + vault, "xdg-open " + outside]))

        os.remove(os.path.join(self.bin, "xdg-open"))
        status, text = self.bridge.error("POST", "/api/open", {"path": vault})
        self.assertEqual(status, 500)


if __name__ == "__main__":
    unittest.main()
