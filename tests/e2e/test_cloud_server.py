"""zelvo-cloud, the real service, on SQLite: the account, workspace, MCP-cloud
and studio-cloud suites run against it (the cases that need the fake
service's fault injection skip, saying so), two teammates converge through
it, an outsider gets nothing of another team's workspace, and hostile
requests never bring it down."""

import glob
import hashlib
import json
import os
import re
import socket
import ssl
import subprocess
import tempfile
import unittest
import urllib.parse
import urllib.request

import test_account
import test_mcp_cloud
import test_studio_cloud
import test_workspace
from harness import TempHome, read_text, run_zelvo
from real_cloud import CLOUD_SERVER_BIN, RealCloud, RealCloudSQLite, fake_specific, require_server_binary
from test_workspace import Machine, write

BACKEND = "sqlite"


# --- The client's suites against the real service -----------------------------

FAKE_TEXT = "confere um texto que só o serviço de teste responde"
REAL_ROLE = "o serviço responde o papel canônico viewer para reader"


@fake_specific(FAKE_TEXT, "test_a_refused_login_is_an_error_and_writes_nothing", "test_the_password_is_sent_as_given")
class AccountOnRealService(test_account.AccountCommands):
    cloud_class = RealCloudSQLite


class AccountPromptsOnRealService(test_account.AccountPrompts):
    cloud_class = RealCloudSQLite


@fake_specific(REAL_ROLE, "test_commands_manage_a_team")
@fake_specific("o serviço recusa conteúdo com byte nulo (o PostgreSQL não guarda NUL em texto)",
               "test_ignored_names_extensions_sizes_and_binary_files_are_never_sent")
class WorkspaceTeamOnRealService(test_workspace.WorkspaceTeam):
    cloud_class = RealCloudSQLite


@fake_specific("o serviço recusa nomes de Workspace com caracteres de controle",
               "test_service_texts_reach_the_terminal_filtered")
class WorkspaceFaultsOnRealService(test_workspace.WorkspaceFaults):
    cloud_class = RealCloudSQLite


class WorkspaceWithoutLoginOnRealService(test_workspace.WorkspaceWithoutLogin):
    cloud_class = RealCloudSQLite


@fake_specific(FAKE_TEXT, "test_tools_with_a_session")
class MCPCloudToolsOnRealService(test_mcp_cloud.ToolCalls):
    cloud_class = RealCloudSQLite


class MCPCloudCommandsOnRealService(test_mcp_cloud.Commands):
    cloud_class = RealCloudSQLite


class MCPCloudSessionOnRealService(test_mcp_cloud.SessionChanges):
    cloud_class = RealCloudSQLite


@fake_specific(REAL_ROLE, "test_workspaces_members_invites_files_and_logs")
class StudioCloudOnRealService(test_studio_cloud.StudioCloud):
    cloud_class = RealCloudSQLite


# --- One server per class for the cases written for it ------------------------

class ServerPerClass(unittest.TestCase):
    backend = BACKEND
    server_args = ()

    @classmethod
    def setUpClass(cls):
        cls.cloud = RealCloud(cls.backend, cls.server_args)

    @classmethod
    def tearDownClass(cls):
        cls.cloud.stop()

    def setUp(self):
        # Each test its own addresses: one server serves the whole class.
        self.tag = "%s-%d" % (self._testMethodName[-20:], id(self) % 100000)

    def tearDown(self):
        self.assertTrue(self.cloud.alive(), "zelvo-cloud parou:\n" + self.cloud.server_log()[-3000:])

    def email(self, who):
        return "%s.%s@zelvo.dev" % (who, self.tag)

    def machine(self, name, who):
        m = Machine.__new__(Machine)
        m.home = TempHome()
        self.addCleanup(m.home.cleanup)
        m.home.env["ZELVO_CLOUD_API_URL"] = self.cloud.origin
        m.vault = m.home.path("vault")
        os.makedirs(m.vault)
        m.run_ok("register", "--name", name, "--email", self.email(who), "--password", "senha-forte-1")
        return m

    def create_team(self, owner, *members):
        """`owner` creates a workspace; each (machine, who, role) joins it."""
        done = owner.run_ok("workspace", "create", "--name", "Time", "--slug", "time-" + self.tag[-8:].lower())
        workspace_id = re.search(r"id:(ws_\w+)", done.stdout).group(1)
        for member, who, role in members:
            invite = owner.run_ok("workspace", "invite", "--workspace", workspace_id, "--email", self.email(who),
                                  "--role", role)
            token = re.search(r"Token: (\S+)", invite.stdout).group(1)
            member.run_ok("workspace", "accept", "--token", token)
        return workspace_id


def tree(folder):
    """Every note below the folder but zelvo's own and the conflict copies."""
    found = {}
    for parent, dirs, names in os.walk(folder):
        dirs[:] = [d for d in dirs if d != ".zelvo" and not (parent == folder and d == "AI")]
        for name in names:
            path = os.path.join(parent, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, folder)] = f.read()
    return found


class TeamConverges(ServerPerClass):
    def test_two_folders_converge_keep_a_conflict_and_a_viewer_is_refused(self):
        ana, bruno, carla = self.machine("Ana", "ana"), self.machine("Bruno", "bruno"), self.machine("Carla", "carla")
        workspace_id = self.create_team(ana, (bruno, "bruno", "contributor"), (carla, "carla", "viewer"))

        # First push, then a clone into an empty folder.
        for relative, text in {"Index.md": "# Índice\n", "AI/Context/stack.md": "C++23\n",
                               "notas/ação.md": "acentos e espaços\n"}.items():
            write(ana.path(relative), text)
        out, counts = ana.sync(workspace_id)
        self.assertEqual(counts[:4], (3, 0, 0, 0), out)
        self.assertEqual(ana.state()["lastKnownRevision"], 1)
        out, counts = bruno.sync(workspace_id)
        self.assertEqual(counts[2], 3, out)
        self.assertEqual(tree(bruno.vault), tree(ana.vault))
        self.assertEqual(bruno.state()["lastKnownRevision"], 1)

        # Concurrent edits of different notes: both arrive on both sides.
        write(ana.path("Index.md"), "# Índice da equipe\n")
        write(bruno.path("AI/Context/stack.md"), "C++23 e CMake\n")
        write(bruno.path("novo.md"), "do Bruno\n")
        ana.sync(workspace_id)
        bruno.sync(workspace_id)
        ana.sync(workspace_id)
        self.assertEqual(tree(ana.vault), tree(bruno.vault))
        self.assertEqual(read_text(ana.path("novo.md")), "do Bruno\n")
        # One revision per accepted push: Ana's first, Ana's edit, Bruno's edit.
        self.assertEqual(ana.state()["lastKnownRevision"], 3)
        self.assertEqual(bruno.state()["lastKnownRevision"], 3)

        # The same note changed on both sides: Bruno sends first, Ana keeps
        # hers and gets his as a conflict copy; the service keeps Bruno's.
        write(bruno.path("Index.md"), "# Índice do Bruno\n")
        write(ana.path("Index.md"), "# Índice da Ana\n")
        bruno.sync(workspace_id)
        out, counts = ana.sync(workspace_id)
        self.assertEqual(counts[3], 1, out)
        self.assertEqual(read_text(ana.path("Index.md")), "# Índice da Ana\n")
        copies = glob.glob(ana.path("AI/Conflicts/%s/*/Index.md" % workspace_id))
        self.assertEqual([read_text(c) for c in copies], ["# Índice do Bruno\n"])
        self.assertTrue(ana.state()["dirty"])
        out, counts = bruno.sync(workspace_id)
        self.assertEqual(read_text(bruno.path("Index.md")), "# Índice do Bruno\n", out)

        # The viewer reads everything and can send nothing.
        out, counts = carla.sync(workspace_id)
        self.assertEqual(read_text(carla.path("Index.md")), "# Índice do Bruno\n")
        write(carla.path("Index.md"), "# Índice da Carla\n")
        refused = carla.run("workspace", "sync", "--workspace", workspace_id, "--vault", carla.vault)
        self.assertNotEqual(refused.returncode, 0, refused.stdout)
        self.assertIn("403", refused.stdout + refused.stderr)
        out, _ = bruno.sync(workspace_id)
        self.assertEqual(read_text(bruno.path("Index.md")), "# Índice do Bruno\n", out)

        # Ana resolves by sending hers again; everyone converges on it.
        out, _ = ana.sync(workspace_id)
        self.assertIn("- [updated] Index.md", out)
        bruno.sync(workspace_id)
        self.assertEqual(read_text(bruno.path("Index.md")), "# Índice da Ana\n")
        self.assertFalse(os.path.exists(bruno.path("AI/Conflicts")))


class PullCutAtRevision(ServerPerClass):
    # A pull answer stops after the revision that passes 3 000 bytes.
    server_args = ("--max-pull-bytes", "3000")

    def test_a_clone_larger_than_one_answer_continues_where_it_stopped(self):
        ana, bruno = self.machine("Ana", "ana"), self.machine("Bruno", "bruno")
        workspace_id = self.create_team(ana, (bruno, "bruno", "contributor"))
        expected = {}
        for revision in range(1, 6):
            for i in range(2):
                relative = "r%d/nota-%d.md" % (revision, i)
                expected[relative] = ("%d" % revision) * 1000 + "\n"
                write(ana.path(relative), expected[relative])
            ana.sync(workspace_id)
        self.assertEqual(ana.state()["lastKnownRevision"], 5)

        seen = []
        for _ in range(10):
            bruno.sync(workspace_id)
            seen.append(bruno.state()["lastKnownRevision"])
            if seen[-1] == 5:
                break
        # More than one answer was needed, each ending on a whole revision.
        self.assertGreater(len(seen), 1, seen)
        self.assertEqual(seen, sorted(seen))
        self.assertEqual({k: v.decode() for k, v in tree(bruno.vault).items()}, expected)


ROUTES = [
    # (method, path template, body)
    ("GET", "/workspaces/{ws}/members", None),
    ("PATCH", "/workspaces/{ws}/members/{member}", {"role": "owner"}),
    ("DELETE", "/workspaces/{ws}/members/{member}", None),
    ("POST", "/workspaces/{ws}/invites", {"email": "b@x.dev", "role": "admin"}),
    ("GET", "/workspaces/{ws}/files", None),
    ("GET", "/workspaces/{ws}/sync/logs", None),
    ("GET", "/workspaces/{ws}/sync/pull?sinceRevision=0", None),
    ("POST", "/workspaces/{ws}/sync/push",
     {"baseRevision": 1, "files": [{"path": "segredo.md", "content": "tomado", "hash": "x" * 64,
                                    "baseRevision": 1}]}),
    ("DELETE", "/workspaces/{ws}", None),
]


class Outsider(ServerPerClass):
    def test_another_users_every_route_on_a_workspace_answers_403_or_404(self):
        owner = self.cloud.register("Ana", self.email("ana"))
        status, created = self.cloud.api("POST", "/workspaces", {"name": "Privado", "slug": "privado"}, owner)
        self.assertEqual(status, 201, created)
        ws = created["id"]
        content = "conteúdo secreto da Ana\n"
        status, pushed = self.cloud.api("POST", "/workspaces/%s/sync/push" % ws, {"baseRevision": 0, "files": [
            {"path": "segredo.md", "content": content, "hash": hashlib.sha256(content.encode()).hexdigest(),
             "baseRevision": 0}]}, owner)
        self.assertEqual(status, 200, pushed)
        status, members = self.cloud.api("GET", "/workspaces/%s/members" % ws, token=owner)
        member = members[0]["id"]

        outsider = self.cloud.register("Bruno", self.email("bruno"))
        for method, template, body in ROUTES:
            path = template.format(ws=ws, member=member)
            with self.subTest(method=method, path=path):
                status, answer = self.cloud.api(method, path, body, outsider)
                self.assertIn(status, (403, 404), answer)
                self.assertNotIn("secreto", json.dumps(answer, ensure_ascii=False))
        status, listed = self.cloud.api("GET", "/workspaces", token=outsider)
        self.assertEqual((status, listed), (200, []))
        # Nothing changed for the owner.
        status, files = self.cloud.api("GET", "/workspaces/%s/files" % ws, token=owner)
        self.assertEqual([f["path"] for f in files], ["segredo.md"])
        status, members = self.cloud.api("GET", "/workspaces/%s/members" % ws, token=owner)
        self.assertEqual([m["role"] for m in members], ["owner"])


HOSTILE_IDS = ["..", "%2e%2e", "..%2F..%2Fetc", "%00", "ws_1'%20OR%20'1'='1", "x" * 5000, "%ff%fe", "%0d%0aX:%20y",
               "ws_%E2%80%AE", "-1", "0"]
HOSTILE_BODIES = [b"", b"null", b"[]", b"\"texto\"", b"{", b"{\"a\":", b"\xff\xfe\x00", b"[" * 100000,
                  b"{\"files\": {\"a\": 1}}", b"{\"baseRevision\": \"1\"}", b"{\"baseRevision\": 1e400}",
                  b"{\"baseRevision\": -5, \"files\": [null, 1, \"a\", {}]}",
                  b"{\"email\": {\"$gt\": \"\"}, \"password\": [1]}", b"{\"name\": \"\\u0000\"}",
                  json.dumps({"files": [{"path": "a.md", "content": 5, "hash": None}]}).encode()]
HOSTILE_PATHS = ["../fora.md", "/etc/passwd", ".zelvo/workspace.json", ".git/config", "a/../../b.md", "C:\\x.md",
                 "nota\x1b]0;x\x07.md", "nota\x00.md", "", "a//b.md", "\\\\servidor\\x.md", "x" * 5000,
                 "AI/Conflicts/../../x.md", "a/./b.md"]


class HostileInput(ServerPerClass):
    def setUp(self):
        super().setUp()
        self.token = self.cloud.register("Ana", self.email("ana"))
        status, created = self.cloud.api("POST", "/workspaces", {"name": "Alvo", "slug": "alvo"}, self.token)
        self.ws = created["id"]

    def assertRefused(self, status, answer, allowed=(400, 401, 403, 404, 405, 413)):
        self.assertIn(status, allowed, answer)
        self.assertIsInstance(answer, dict, answer)
        self.assertIsInstance(answer.get("message"), str, answer)

    def test_hostile_ids_on_every_route(self):
        for hostile in HOSTILE_IDS:
            for method, template, body in ROUTES:
                path = "/api/v1" + template.format(ws=hostile, member=hostile)
                with self.subTest(method=method, path=path[:80]):
                    status, answer = self.cloud.call(method, path, body, self.token)
                    self.assertRefused(status, answer)
            status, answer = self.cloud.call("GET", "/api/v1/cloud-agents/" + hostile, token=self.token)
            self.assertRefused(status, answer)

    def test_hostile_bodies_on_every_route_that_reads_one(self):
        targets = ["/auth/register", "/auth/login", "/auth/refresh", "/auth/logout", "/workspaces",
                   "/workspaces/invites/accept", "/workspaces/%s/invites" % self.ws,
                   "/workspaces/%s/sync/push" % self.ws]
        for target in targets:
            for body in HOSTILE_BODIES:
                with self.subTest(target=target, body=body[:40]):
                    status, answer = self.cloud.call("POST", "/api/v1" + target, token=self.token, raw=body)
                    if status == 200:
                        # An empty object is a valid body for a few routes (logout).
                        continue
                    self.assertRefused(status, answer, (400, 401, 404, 409, 413, 422, 429))
        status, answer = self.cloud.call("GET", "/api/v1/workspaces/%s/sync/pull?sinceRevision=%s" % (
            self.ws, urllib.parse.quote("1; DROP TABLE files")), token=self.token)
        self.assertRefused(status, answer)

    def test_hostile_paths_are_refused_and_nothing_is_stored(self):
        for path in HOSTILE_PATHS:
            with self.subTest(path=path[:40]):
                content = "x"
                status, answer = self.cloud.api("POST", "/workspaces/%s/sync/push" % self.ws, {
                    "baseRevision": 0, "files": [{"path": path, "content": content, "baseRevision": 0,
                                                  "hash": hashlib.sha256(content.encode()).hexdigest()}]},
                    self.token)
                self.assertRefused(status, answer, (400,))
        status, files = self.cloud.api("GET", "/workspaces/%s/files" % self.ws, token=self.token)
        self.assertEqual((status, files), (200, []))

    def raw_exchange(self, raw):
        """Sends the bytes on a new connection: what came back, maybe nothing."""
        host, port = self.cloud.origin.rsplit("//", 1)[1].split(":")
        with socket.create_connection((host, int(port)), timeout=10) as conn:
            try:
                conn.sendall(raw)
                return conn.recv(65536)
            except (ConnectionResetError, BrokenPipeError, socket.timeout):
                return b""

    def test_bodies_past_the_cap_and_broken_requests(self):
        # Announced past the largest push: refused from the header, in JSON.
        answer = self.raw_exchange(b"POST /api/v1/workspaces/%s/sync/push HTTP/1.1\r\nHost: x\r\n"
                                   b"Content-Length: %d\r\nAuthorization: Bearer %s\r\n\r\n{" % (
                                       self.ws.encode(), 600 << 20, self.token.encode()))
        self.assertRegex(answer, rb"^HTTP/1\.1 413 ")
        self.assertIn(b'{"message":', answer)
        # Chunked, past the 32 MiB of every route but a push: refused in JSON.
        chunk = b"x" * (1 << 20)
        host, port = self.cloud.origin.rsplit("//", 1)[1].split(":")
        with socket.create_connection((host, int(port)), timeout=30) as conn:
            conn.sendall(b"POST /api/v1/workspaces HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n"
                         b"Authorization: Bearer %s\r\n\r\n" % self.token.encode())
            for _ in range(40):
                conn.sendall(b"%x\r\n%s\r\n" % (len(chunk), chunk))
            conn.sendall(b"0\r\n\r\n")
            answer = conn.recv(65536)
        self.assertRegex(answer, rb"^HTTP/1\.1 413 ")
        self.assertIn(b'{"message":', answer)
        for raw in [b"GARBAGE\r\n\r\n", b"GET / HTTP/1.1\r\nHost: x\r\n" + b"X-A: " + b"a" * 70000 + b"\r\n\r\n",
                    b"POST /api/v1/auth/login HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
                    b"POST /api/v1/auth/login HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999999\r\n\r\n",
                    b"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03" + os.urandom(200)]:
            with self.subTest(raw=raw[:30]):
                answer = self.raw_exchange(raw)
                if answer:
                    self.assertRegex(answer, rb"^HTTP/1\.1 4\d\d ")
        status, me = self.cloud.api("GET", "/auth/me", token=self.token)
        self.assertEqual(status, 200, me)

    def test_tokens_are_checked(self):
        for header in ["", "Bearer", "Bearer " + "a" * 10000, "Bearer ' OR 1=1 --", "Basic YTpi", "Bearer \x7f"]:
            with self.subTest(header=header[:30]):
                status, answer = self.cloud.call("GET", "/api/v1/workspaces", headers={"Authorization": header}
                                                 if header else {})
                # A byte the HTTP parser refuses never reaches the routes.
                self.assertRefused(status, answer, (400, 401))


class ServerProgram(unittest.TestCase):
    def setUp(self):
        require_server_binary()
        self.folder = tempfile.mkdtemp(prefix="zelvo-e2e-cloud-prog-")

    def run_server(self, *args):
        return subprocess.run([CLOUD_SERVER_BIN, *args], capture_output=True, text=True, timeout=30)

    def test_refuses_plain_http_beyond_loopback_and_half_tls(self):
        done = self.run_server("--data", self.folder, "--addr", "0.0.0.0:0")
        self.assertEqual(done.returncode, 2, done.stderr)
        self.assertIn("não é um endereço de loopback", done.stderr)
        self.assertIn("--allow-plain-http", done.stderr)
        done = self.run_server("--data", self.folder, "--addr", "127.0.0.1:0", "--tls-cert", "/nada.pem")
        self.assertEqual(done.returncode, 2, done.stderr)
        self.assertIn("--tls-cert e --tls-key", done.stderr)
        done = self.run_server("--data", self.folder, "--addr", "servidor.exemplo:80")
        self.assertEqual(done.returncode, 2, done.stderr)

    def test_stops_cleanly_on_sigterm_and_keeps_its_data(self):
        cloud = RealCloud("sqlite", agents=False)
        try:
            token = cloud.register("Ana", "ana@zelvo.dev")
            cloud.proc.terminate()
            self.assertEqual(cloud.proc.wait(timeout=15), 0, cloud.server_log())
            self.assertIn("encerrando", cloud.server_log())
            self.assertTrue(os.path.exists(os.path.join(cloud.folder, "data", "zelvo-cloud.db")))
            self.assertNotIn("senha-forte-1", cloud.server_log())
            self.assertNotIn(token, cloud.server_log())
        finally:
            cloud.stop()

    def test_serves_tls_with_a_certificate_and_key(self):
        cert, key = os.path.join(self.folder, "cert.pem"), os.path.join(self.folder, "key.pem")
        made = subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out",
                               cert, "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
                               "subjectAltName=IP:127.0.0.1"], capture_output=True)
        if made.returncode != 0:
            self.skipTest("openssl não gerou o certificado de teste")
        proc = subprocess.Popen([CLOUD_SERVER_BIN, "--data", self.folder, "--addr", "127.0.0.1:0", "--tls-cert", cert,
                                 "--tls-key", key, "--test-limits"], stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, text=True)
        try:
            line = proc.stdout.readline()
            origin = re.match(r"Zelvo Cloud em (https://127\.0\.0\.1:\d+)$", line.strip()).group(1)
            context = ssl.create_default_context(cafile=cert)
            request = urllib.request.Request(origin + "/api/v1/auth/register", method="POST", data=json.dumps(
                {"name": "Ana", "email": "ana@zelvo.dev", "password": "senha-forte-1"}).encode())
            with urllib.request.urlopen(request, context=context, timeout=30) as answer:
                self.assertEqual(answer.status, 201)
                self.assertIn("accessToken", json.loads(answer.read()))
            # Plain HTTP on the TLS port gets no answer in clear.
            host, port = origin.rsplit("//", 1)[1].split(":")
            with socket.create_connection((host, int(port)), timeout=10) as conn:
                conn.sendall(b"GET /api/v1/auth/me HTTP/1.1\r\nHost: x\r\n\r\n")
                try:
                    self.assertNotIn(b"HTTP/1.1 200", conn.recv(4096))
                except (ConnectionResetError, socket.timeout):
                    pass
        finally:
            proc.terminate()
            proc.wait(timeout=15)
            proc.stdout.close()

    def test_publish_agent_replaces_and_refuses_a_bad_package(self):
        cloud = RealCloud("sqlite")
        try:
            token = cloud.register("Ana", "ana@zelvo.dev")
            status, agents = cloud.api("GET", "/cloud-agents", token=token)
            self.assertEqual(sorted(a["slug"] for a in agents), ["arquiteto-de-software", "revisor-de-fluxos"])
            self.assertTrue(all(re.fullmatch(r"sha256:[0-9a-f]{64}", a["checksum"]) for a in agents), agents)
            status, detail = cloud.api("GET", "/cloud-agents/arquiteto-de-software", token=token)
            self.assertEqual(detail["instructions"], "Descreva camadas, módulos e dependências.")
            self.assertEqual([f["path"] for f in detail["packageFiles"]], ["checklist.md"])
            done = cloud.publish_agent({"agent.json": "{\"slug\": \"../x\"}", "instructions.md": "x"}, "ruim")
            self.assertNotEqual(done.returncode, 0)
            self.assertTrue(done.stderr.startswith("zelvo-cloud: "), done.stderr)
        finally:
            cloud.stop()


if __name__ == "__main__":
    unittest.main()
