"""`zelvo mcp-cloud`: the stdio MCP server driven with raw frames and by the
real MCP TypeScript SDK client, and the configure and status commands, all
against the fake cloud service in a temporary home. The real Codex CLI reads
back what `configure` writes."""

import json
import os
import signal
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import FakeCloud, ZelvoTestCase, ZELVO_BIN, closed_port  # noqa: E402

LOGIN_TOOL = "Login Zelvo Cloud obrigatório. Execute `zelvo login` antes de usar o MCP Cloud."
LOGIN_STATUS = "login Zelvo Cloud obrigatório; execute `zelvo login` antes de usar MCP Cloud"
LOGIN_CONFIGURE = "login Zelvo Cloud obrigatório; execute `zelvo login` antes de configurar o MCP Cloud"
SLUG_REQUIRED = "Informe o argumento `slug` do agente."
NO_LENGTH = "frame MCP sem Content-Length"
SDK_CLIENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "mcp_sdk_client.cjs")


def header_frame(body):
    data = body.encode() if isinstance(body, str) else body
    return b"Content-Length: %d\r\n\r\n" % len(data) + data


def line_frame(message):
    return json.dumps(message, ensure_ascii=False).encode() + b"\n"


def ping(request_id):
    return {"jsonrpc": "2.0", "id": request_id, "method": "ping"}


def tool_call(request_id, name, arguments=None):
    params = {"name": name}
    if arguments is not None:
        params["arguments"] = arguments
    return {"jsonrpc": "2.0", "id": request_id, "method": "tools/call", "params": params}


def split_frames(output):
    """Every message of a server's output as (framing, raw JSON text); fails
    on any byte that is not part of a frame."""
    frames = []
    rest = output
    while rest:
        if rest.startswith(b"Content-Length: "):
            head, _, rest = rest.partition(b"\r\n\r\n")
            length = int(head[len(b"Content-Length: "):])
            assert b"\r\n" not in head, "only one header: %r" % head
            body, rest = rest[:length], rest[length:]
            assert len(body) == length, "truncated answer"
            frames.append(("header", body.decode()))
        else:
            line, feed, rest = rest.partition(b"\n")
            assert feed and line.startswith((b"{", b"[")), "not a protocol message: %r" % output
            frames.append(("line", line.decode()))
        json.loads(frames[-1][1])
    return frames


def result_text(result):
    """The text of a tool result and whether it is an error."""
    assert len(result["content"]) == 1 and result["content"][0]["type"] == "text", result
    return result["content"][0]["text"], result.get("isError", False)


class MCPCloudTestCase(ZelvoTestCase):
    # The service the tests talk to: the fake (faults on demand) or zelvo-cloud.
    cloud_class = FakeCloud

    def setUp(self):
        super().setUp()
        self.cloud = self.cloud_class()
        self.addCleanup(self.cloud.stop)
        self.session_file = self.home.env["ZELVO_CLOUD_SESSION_FILE"]

    def register(self, api_url=None):
        done = self.zelvo("register", "--api-url", api_url or self.cloud.origin, "--name", "Ana Souza",
                          "--email", "ana@zelvo.dev", "--password", "senha-forte-1")
        self.assertEqual(done.returncode, 0, done.stderr)

    def stored(self):
        with open(self.session_file, encoding="utf-8") as f:
            return json.load(f)

    def serve(self, data, *args):
        """`zelvo mcp-cloud serve` with `data` as its whole input: (exit
        code, frames, stderr)."""
        done = subprocess.run([ZELVO_BIN, "mcp-cloud", "serve"] + list(args), input=data, env=self.home.env,
                              cwd=self.home.project, capture_output=True, timeout=60)
        return done.returncode, split_frames(done.stdout), done.stderr.decode()

    def serve_lines(self, *messages):
        """Line-framed requests; the decoded answers by id."""
        code, frames, stderr = self.serve(b"".join(line_frame(m) for m in messages))
        self.assertEqual(code, 0, stderr)
        return {json.loads(text)["id"]: json.loads(text) for _, text in frames}

    def api_agents(self):
        token = self.stored()["access_token"]
        return self.cloud.api("GET", "/cloud-agents", token=token)[1]


class Framing(MCPCloudTestCase):
    def test_raw_frames(self):
        big_line = b'{"id":1,"method":"ping","x":"' + b"a" * (5 << 20)
        not_json = b'{"id": 1, "method": "ping"'
        cases = [
            # name, input, expected (framing, id) answers, exit code, error text
            ("lower-case header, LF-only lines", b'content-length: 26\n\n{"id":1,"method":"ping"}  ',
             [("header", 1)], 0, None),
            ("repeated header: the last length counts",
             b'Content-Length: 3\r\nContent-Length: 24\r\n\r\n{"id":1,"method":"ping"}', [("header", 1)], 0, None),
            ("zero length", b"Content-Length: 0\r\n\r\n" + line_frame(ping(2)), [], 1, NO_LENGTH),
            ("no length", b"Content-Type: application/json\r\n\r\n{}", [], 1, NO_LENGTH),
            ("truncated body", header_frame(json.dumps(ping(1)))[:-3], [], 1, "frame MCP incompleto"),
            ("body that is not JSON, then a good frame", header_frame(not_json) + header_frame(json.dumps(ping(2))),
             [("header", 2)], 0, None),
            ("multi-byte UTF-8: the length counts bytes",
             header_frame(json.dumps(ping("ação ✓"), ensure_ascii=False)), [("header", "ação ✓")], 0, None),
            ("both framings in one stream", line_frame(ping(1)) + header_frame(json.dumps(ping(2))) +
             line_frame(ping(3)), [("line", 1), ("header", 2), ("line", 3)], 0, None),
            ("garbage between messages", b"\r\n\n  lixo qualquer\n" + line_frame(ping(1)) + b"\n\n" +
             line_frame(ping(2)), [("line", 1), ("line", 2)], 0, None),
            ("a length over the limit", b"Content-Length: 1073741824\r\n\r\n", [], 1, "acima do limite de 4 MiB"),
            ("a line that never ends", line_frame(ping(1)) + big_line, [("line", 1)], 1,
             "mensagem MCP maior que o limite de 4 MiB"),
            ("the last line without its line feed", line_frame(ping(1)) + json.dumps(ping(2)).encode(),
             [("line", 1), ("line", 2)], 0, None),
        ]
        for name, data, answers, code, error in cases:
            with self.subTest(name):
                got_code, frames, stderr = self.serve(data)
                self.assertEqual(got_code, code, stderr)
                self.assertEqual([(framing, json.loads(text)["id"]) for framing, text in frames], answers)
                for _, text in frames:
                    self.assertEqual(json.loads(text)["result"], {})
                if error:
                    self.assertIn(error, stderr)
                else:
                    self.assertEqual(stderr, "")

    def test_ids_are_copied_byte_for_byte(self):
        data = b'{"id":1.0,"method":"ping"}\n' + header_frame('{"id":"\\u00e7","method":"ping"}') + \
            b'{"method":"notifications/initialized"}\n{"id":null,"method":"ping"}\n{"id":0,"method":"x"}\n'
        code, frames, stderr = self.serve(data)
        self.assertEqual(code, 0, stderr)
        self.assertEqual(frames, [
            ("line", '{"jsonrpc":"2.0","id":1.0,"result":{}}'),
            ("header", '{"jsonrpc":"2.0","id":"\\u00e7","result":{}}'),
            ("line", '{"jsonrpc":"2.0","id":null,"result":{}}'),
            ("line", '{"jsonrpc":"2.0","id":0,"error":{"code":-32601,'
                     '"message":"Método MCP não suportado pelo Zelvo."}}'),
        ])


class ToolCalls(MCPCloudTestCase):
    def test_tools_with_a_session(self):
        self.register()
        answers = self.serve_lines(
            tool_call(1, "zelvo_cloud_agents_list"),
            tool_call(2, "zelvo_cloud_agent_read", {"slug": "  revisor-de-fluxos \n"}),
            tool_call(3, "zelvo_cloud_agent_read", {}),
            tool_call(4, "zelvo_cloud_agent_read", {"slug": 42}),
            tool_call(5, "zelvo_cloud_agent_read", {"slug": "   "}),
            tool_call(6, "Zelvo_Cloud_Agents_List"),
            tool_call(7, "zelvo_cloud_agent_read", {"slug": "não-existe"}),
            {"jsonrpc": "2.0", "id": 8, "method": "tools/call", "params": {"name": "zelvo_cloud_agents_list",
                                                                             "arguments": "tudo"}},
        )
        text, error = result_text(answers[1]["result"])
        self.assertFalse(error)
        self.assertEqual(json.loads(text), self.api_agents())
        self.assertTrue(text.startswith('[\n  {\n    "slug": "arquiteto-de-software",'), text)

        text, error = result_text(answers[2]["result"])
        self.assertFalse(error)
        detail = json.loads(text)
        self.assertEqual(detail["slug"], "revisor-de-fluxos")
        self.assertEqual(detail["instructions"], "Liste entradas, saídas e falhas de cada fluxo.")

        for request_id in (3, 4, 5):
            self.assertEqual(result_text(answers[request_id]["result"]), (SLUG_REQUIRED, True))
        self.assertEqual(result_text(answers[6]["result"]), ("Ferramenta MCP desconhecida.", True))
        self.assertEqual(result_text(answers[7]["result"]),
                         ("Zelvo Cloud retornou HTTP 404: Agente não encontrado", True))
        self.assertEqual(result_text(answers[8]["result"]), ("Parâmetros inválidos.", True))

    def test_bad_cloud_answers_are_tool_errors(self):
        self.register()
        self.cloud.add_fault(path="/cloud-agents", status=200, body="isto não é json",
                             contentType="application/json")
        self.cloud.add_fault(path="/cloud-agents", status=500, body="x" * 200000)
        answers = self.serve_lines(tool_call(1, "zelvo_cloud_agents_list"), tool_call(2, "zelvo_cloud_agents_list"),
                                   tool_call(3, "zelvo_cloud_agents_list"))
        text, error = result_text(answers[1]["result"])
        self.assertTrue(error)
        self.assertIn("resposta do Zelvo Cloud não é JSON válido", text)
        text, error = result_text(answers[2]["result"])
        self.assertTrue(error)
        self.assertTrue(text.startswith("Zelvo Cloud retornou HTTP 500: xxx"), text[:80])
        self.assertLess(len(text), 40000, "the error body is capped")
        self.assertFalse(result_text(answers[3]["result"])[1], "the server goes on")

    def test_the_stored_sessions_service_wins_over_api_url(self):
        self.register()
        down = "http://127.0.0.1:%d" % closed_port()
        answers = self.serve_lines(tool_call(1, "zelvo_cloud_agents_list"))
        code, frames, stderr = self.serve(line_frame(tool_call(1, "zelvo_cloud_agents_list")), "--api-url", down)
        self.assertEqual(code, 0, stderr)
        self.assertEqual(json.loads(frames[0][1]), answers[1])
        self.assertFalse(result_text(answers[1]["result"])[1])


class SessionChanges(MCPCloudTestCase):
    """One server, with the session file changing between calls."""

    def start(self):
        server = subprocess.Popen([ZELVO_BIN, "mcp-cloud", "serve"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, env=self.home.env, cwd=self.home.project)
        self.addCleanup(self.stop_server, server)
        return server

    @staticmethod
    def stop_server(server):
        if server.poll() is None:
            server.kill()
        server.wait()
        for stream in (server.stdin, server.stdout, server.stderr):
            stream.close()

    def call(self, server, request_id, name="zelvo_cloud_agents_list"):
        server.stdin.write(line_frame(tool_call(request_id, name)))
        server.stdin.flush()
        answer = json.loads(server.stdout.readline())
        self.assertEqual(answer["id"], request_id)
        return result_text(answer["result"])

    def test_a_session_that_goes_missing_or_unreadable(self):
        self.register()
        server = self.start()
        self.assertFalse(self.call(server, 1)[1])
        os.remove(self.session_file)
        self.assertEqual(self.call(server, 2), (LOGIN_TOOL, True))
        # An unreadable file gets the same text, nothing appended.
        os.mkdir(self.session_file)
        self.assertEqual(self.call(server, 3), (LOGIN_TOOL, True))
        os.rmdir(self.session_file)
        with open(self.session_file, "w") as f:
            f.write("{corrompido")
        self.assertTrue(self.call(server, 4)[1])
        os.remove(self.session_file)
        done = self.zelvo("login", "--api-url", self.cloud.origin, "--email", "ana@zelvo.dev",
                          "--password", "senha-forte-1")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertFalse(self.call(server, 5)[1])
        server.stdin.close()
        self.assertEqual(server.wait(timeout=10), 0)
        self.assertEqual(server.stdout.read(), b"")
        self.assertEqual(server.stderr.read(), b"")


class Interrupt(SessionChanges):
    def test_sigterm_ends_a_waiting_server_at_once(self):
        server = self.start()
        server.stdin.write(line_frame(ping(1)))
        server.stdin.flush()
        self.assertEqual(json.loads(server.stdout.readline())["id"], 1)
        server.send_signal(signal.SIGTERM)
        self.assertEqual(server.wait(timeout=3), 128 + signal.SIGTERM)
        self.assertEqual(server.stdout.read(), b"")
        self.assertIn(b"servidor MCP interrompido", server.stderr.read())


class RealSDKClient(MCPCloudTestCase):
    """The real MCP TypeScript SDK client starts `zelvo mcp-cloud serve`."""

    def setUp(self):
        super().setUp()
        self.modules = harness.npm_peer_modules("@modelcontextprotocol/sdk")
        env = dict(self.home.env, NODE_PATH=self.modules)
        self.client = subprocess.Popen(["node", SDK_CLIENT, ZELVO_BIN, "mcp-cloud", "serve"], stdin=subprocess.PIPE,
                                       stdout=subprocess.PIPE, env=env, text=True)
        self.addCleanup(self.stop_client)

    def stop_client(self):
        if self.client.poll() is None:
            self.client.kill()
        self.client.wait()
        self.client.stdin.close()
        self.client.stdout.close()

    def op(self, op, **fields):
        self.client.stdin.write(json.dumps(dict(fields, op=op)) + "\n")
        self.client.stdin.flush()
        line = self.client.stdout.readline()
        self.assertTrue(line, "the SDK client ended during %s" % op)
        outcome = json.loads(line)
        self.assertTrue(outcome["ok"], "%s: %s" % (op, outcome.get("error")))
        return outcome["value"]

    def call(self, name, arguments=None):
        return result_text(self.op("callTool", name=name, arguments=arguments or {}))

    def test_the_sdk_client_uses_both_tools(self):
        hello = self.op("connect")
        self.assertEqual(hello["server"], {"name": "zelvo-cloud-agents", "version": "0.1.0"})
        self.assertEqual(hello["capabilities"], {"tools": {}})
        tools = self.op("listTools")["tools"]
        self.assertEqual([tool["name"] for tool in tools], ["zelvo_cloud_agents_list", "zelvo_cloud_agent_read"])
        self.assertEqual(tools[1]["inputSchema"]["required"], ["slug"])

        # Without a session, then logged in while the server runs.
        self.assertEqual(self.call("zelvo_cloud_agents_list"), (LOGIN_TOOL, True))
        self.register()
        text, error = self.call("zelvo_cloud_agents_list")
        self.assertFalse(error, text)
        self.assertEqual([agent["slug"] for agent in json.loads(text)], ["arquiteto-de-software", "revisor-de-fluxos"])
        text, error = self.call("zelvo_cloud_agent_read", {"slug": "arquiteto-de-software"})
        self.assertFalse(error, text)
        self.assertEqual(json.loads(text)["packageFiles"], [{"path": "checklist.md", "content": "# Checklist\n- camadas\n"}])
        self.assertEqual(self.call("zelvo_cloud_agent_read", {}), (SLUG_REQUIRED, True))
        # A slug that would name another resource never leaves the client.
        asked = len(self.cloud.requests())
        for slug in ("..", ".", "a\nb"):
            text, error = self.call("zelvo_cloud_agent_read", {"slug": slug})
            self.assertTrue(error)
            self.assertTrue(text.startswith("identificador de agente inválido"), text)
        self.assertEqual([r["target"] for r in self.cloud.requests()[asked:] if "cloud-agents" in r["target"]], [])

        # An expired access token is refreshed and the new tokens are stored.
        before = self.stored()
        self.cloud.expire_access_tokens()
        text, error = self.call("zelvo_cloud_agent_read", {"slug": "revisor-de-fluxos"})
        self.assertFalse(error, text)
        after = self.stored()
        self.assertNotEqual(after["access_token"], before["access_token"])
        self.assertNotEqual(after["refresh_token"], before["refresh_token"])
        self.assertFalse(self.call("zelvo_cloud_agents_list")[1], "the stored tokens are the live ones")

        self.assertEqual(self.op("ping"), {})
        closed = self.op("close")
        self.assertEqual((closed["code"], closed["signal"]), (0, None), closed["stderr"])
        self.assertEqual(closed["stderr"], "")


class Commands(MCPCloudTestCase):
    def run_ok(self, *args):
        done = self.zelvo(*args)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        return done

    def run_fail(self, *args):
        done = self.zelvo(*args)
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        self.assertEqual(done.stdout, "")
        return done

    def test_status_lists_the_agents(self):
        done = self.run_fail("mcp-cloud", "status")
        self.assertIn(LOGIN_STATUS, done.stderr)
        self.assertEqual(self.cloud.requests(), [], "no request without a session")

        self.register()
        done = self.run_ok("mcp-cloud", "status")
        self.assertTrue(done.stdout.endswith(
            "\nCloud Agents PRO\n\n"
            "- Arquiteto de Software (arquiteto-de-software): Mapeia a arquitetura e as decisões do projeto.\n"
            "- Revisor de Fluxos (revisor-de-fluxos): Documenta os fluxos críticos.\n"), done.stdout)

        self.cloud._call("PUT", "/__control/cloud-agents", [])
        done = self.run_ok("mcp-cloud", "status")
        self.assertTrue(done.stdout.endswith("\nCloud Agents PRO\n\n"), done.stdout)

    def test_status_prints_what_the_service_names_on_one_printable_line(self):
        self.register()
        self.cloud._call("PUT", "/__control/cloud-agents", [
            {"slug": "a\x1b]0;título\x07", "name": "Nome\x1b[2J", "role": "r",
             "description": "linha 1\r\n- Falso (falso): agente"}])
        done = self.run_ok("mcp-cloud", "status")
        self.assertTrue(done.stdout.endswith(
            "\nCloud Agents PRO\n\n- Nome[2J (a]0;título): linha 1  - Falso (falso): agente\n"), done.stdout)
        self.assertNotIn("\x1b", done.stdout)

    def test_tool_errors_never_carry_the_tokens(self):
        self.register()
        session = self.stored()
        self.cloud.add_fault(path="/cloud-agents", status=400, contentType="application/json",
                             body=json.dumps({"message": "pedido com Bearer %s e %s" % (
                                 session["access_token"], session["refresh_token"])}))
        server = subprocess.run([ZELVO_BIN, "mcp-cloud", "serve"], input=line_frame(tool_call(1, "zelvo_cloud_agents_list")),
                                capture_output=True, env=self.home.env, cwd=self.home.project, timeout=30)
        answer = json.loads(server.stdout.decode().splitlines()[0])
        text = answer["result"]["content"][0]["text"]
        self.assertEqual(text, "Zelvo Cloud retornou HTTP 400: pedido com Bearer [oculto] e [oculto]")

    def test_a_catalogue_past_its_caps_is_a_tool_error(self):
        self.register()
        many = [{"slug": "a%d" % i, "name": "n", "role": "r", "description": "d"} for i in range(5001)]
        self.cloud._call("PUT", "/__control/cloud-agents", many)
        done = self.run_fail("mcp-cloud", "status")
        self.assertIn("resposta do Zelvo Cloud recusada: mais de 5000 agentes", done.stderr)

    def test_a_reply_past_its_cap_is_a_tool_error(self):
        self.register()
        seven = "x" * (7 << 20)
        self.cloud._call("PUT", "/__control/cloud-agents", [
            {"slug": "grande", "name": "n", "role": "r", "description": "d", "instructions": seven,
             "globalInstructions": seven}])
        frames = line_frame(tool_call(1, "zelvo_cloud_agent_read", {"slug": "grande"})) + line_frame(ping(2))
        server = subprocess.run([ZELVO_BIN, "mcp-cloud", "serve"], input=frames, capture_output=True,
                                env=self.home.env, cwd=self.home.project, timeout=60)
        lines = server.stdout.decode().splitlines()
        self.assertEqual(len(lines), 2)
        self.assertLess(len(server.stdout), 4096)
        answer = json.loads(lines[0])
        self.assertTrue(answer["result"]["isError"])
        self.assertIn("acima do limite de 8 MiB de uma resposta MCP", answer["result"]["content"][0]["text"])
        self.assertEqual(json.loads(lines[1])["id"], 2)

    def test_status_with_api_url_stores_tokens_refreshed_there(self):
        self.register()
        other = self.cloud.origin.replace("127.0.0.1", "localhost")
        self.cloud.expire_access_tokens()
        done = self.run_ok("mcp-cloud", "status", "--api-url", other)
        self.assertIn("- Revisor de Fluxos (revisor-de-fluxos)", done.stdout)
        self.assertEqual(self.stored()["base_url"], other + "/api/v1")

    def test_status_when_the_service_refuses(self):
        self.register()
        down = "http://127.0.0.1:%d" % closed_port()
        done = self.run_fail("mcp-cloud", "status", "--api-url", down)
        self.assertTrue(done.stderr.endswith("\n" + LOGIN_STATUS + "\n"), done.stderr)
        self.assertNotIn(LOGIN_STATUS + " (", done.stderr)
        self.cloud.add_fault(path="/cloud-agents", status=503, body="manutenção")
        done = self.run_fail("mcp-cloud", "status")
        self.assertIn("Zelvo Cloud retornou HTTP 503: manutenção", done.stderr)

    def test_configure_writes_both_runtimes_after_the_login(self):
        claude = os.path.join(self.home.env["ZELVO_CLAUDE_HOME"], "mcp.json")
        codex = os.path.join(self.home.env["CODEX_HOME"], "config.toml")
        done = self.run_fail("mcp-cloud", "configure")
        self.assertIn(LOGIN_CONFIGURE, done.stderr)
        self.assertFalse(os.path.exists(claude) or os.path.exists(codex))

        self.register()
        down = "http://127.0.0.1:%d" % closed_port()
        done = self.run_fail("mcp-cloud", "configure", "--api-url", down)
        self.assertTrue(done.stderr.endswith("\n" + LOGIN_CONFIGURE + "\n"), done.stderr)
        self.assertNotIn(LOGIN_CONFIGURE + " (", done.stderr)
        self.assertFalse(os.path.exists(claude) or os.path.exists(codex))

        os.makedirs(os.path.dirname(codex))
        with open(codex, "w") as f:
            f.write('model = "o3"\n')
        done = self.run_ok("mcp-cloud", "configure", "--api-url", self.cloud.origin)
        self.assertTrue(done.stdout.endswith(
            "\nMCP Cloud configurado\n\n- Claude: zelvo-cloud-agents\n- Codex: zelvo_cloud_agents\n\n"
            "O runtime usará `zelvo mcp-cloud serve` para consultar agentes PRO na Zelvo Cloud.\n"), done.stdout)
        with open(claude, encoding="utf-8") as f:
            self.assertEqual(json.load(f)["mcpServers"]["zelvo-cloud-agents"],
                             {"type": "stdio", "command": "zelvo", "args": ["mcp-cloud", "serve"]})
        with open(codex, encoding="utf-8") as f:
            first = f.read()
        self.assertTrue(first.startswith('model = "o3"\n\n# zelvo-ruvek-cloud-agents:start\n'), first)

        self.run_ok("mcp-cloud", "configure")
        self.run_ok("mcp-cloud", "configure", "--force")
        with open(codex, encoding="utf-8") as f:
            self.assertEqual(f.read(), first, "the block is replaced, not repeated")


class RealCodexCLI(MCPCloudTestCase):
    """The real Codex CLI, from the npm registry, reads what configure wrote."""

    def test_codex_reads_the_cloud_agents_server(self):
        codex_cli = harness.npm_peer("@openai/codex", "codex")
        self.register()
        done = self.zelvo("mcp-cloud", "configure")
        self.assertEqual(done.returncode, 0, done.stderr)
        got = subprocess.run([codex_cli, "mcp", "get", "zelvo_cloud_agents", "--json"], env=self.home.env,
                             capture_output=True, text=True, timeout=120)
        self.assertEqual(got.returncode, 0, got.stderr)
        server = json.loads(got.stdout)
        self.assertEqual(server["transport"]["type"], "stdio")
        self.assertEqual(server["transport"]["command"], "zelvo")
        self.assertEqual(server["transport"]["args"], ["mcp-cloud", "serve"])
        self.assertEqual((server["startup_timeout_sec"], server["tool_timeout_sec"]), (20, 120))


if __name__ == "__main__":
    unittest.main(verbosity=2)
