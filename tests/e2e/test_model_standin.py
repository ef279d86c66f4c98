"""The stand-in model service, and the real Claude Code and Codex CLI (from
the npm registry) answering through it with the command lines of zelvo's
bootstrap. The runtimes are skipped, loudly, when the registry cannot be
reached.

What the real runtimes showed here (Claude Code 2.1.347, Codex CLI 0.177.3):
- `claude -p ...` sends one streamed `POST /v1/messages?beta=true` per
  prompt and prints the answer text alone on standard output, nothing on
  standard error.
- As root, `claude ... --dangerously-skip-permissions` exits 1 before calling
  the model and prints, on standard error, "--dangerously-skip-permissions
  cannot be used with root/sudo privileges for security reasons" (it
  accepts the flag as root only when IS_SANDBOX=1 is set).
- `codex exec ... -` sends one streamed `POST /v1/responses` and prints the
  final answer alone on standard output. Standard error carries the whole
  transcript: warnings, the banner (workdir, model, provider, sandbox), the
  prompt after "user", the answer after "codex" (the file blocks once more),
  then "tokens used" and the count on the next line.
- With CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC and the other switches of
  ModelStandIn.claude_env, Claude Code connects to the stand-in only (no
  name lookups). Codex CLI, even with the update check and analytics off,
  still looks up github.com, api.github.com and chatgpt.com; it needs none
  of them to answer.
"""

import json
import os
import subprocess
import sys
import unittest
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import CLAUDE_BOOTSTRAP_ARGS, CODEX_BOOTSTRAP_ARGS, ModelStandIn, TempHome, bootstrap_args  # noqa: E402

ARCHITECTURE = """---FILE: Knowledge/Projetos/Loja/Arquitetura.md
# Arquitetura
Projeto: [[Loja]]

Camadas: api, domínio, banco.
---END FILE---"""

ESCAPING = """---FILE: ../fora-do-vault.md
# Fora
---END FILE---"""


def sse_events(body):
    """(event name, decoded data) pairs of a Server-Sent-Events body."""
    events = []
    for chunk in body.strip().split("\n\n"):
        fields = dict(line.split(": ", 1) for line in chunk.splitlines())
        events.append((fields["event"], json.loads(fields["data"])))
    return events


class StandInTestCase(unittest.TestCase):
    def setUp(self):
        self.home = TempHome()
        self.addCleanup(self.home.cleanup)
        self.standin = ModelStandIn(self.home.path("standin"))
        self.addCleanup(self.standin.stop)


class StandInServiceTest(StandInTestCase):
    """The service's own answers, as the runtimes' clients read them."""

    def call(self, method, path, body=None):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(self.standin.origin + path, data=data, method=method)
        try:
            with urllib.request.urlopen(request, timeout=10) as answer:
                return answer.status, answer.headers.get("Content-Type", ""), answer.read().decode()
        except urllib.error.HTTPError as error:
            return error.code, error.headers.get("Content-Type", ""), error.read().decode()

    def messages(self, prompt, stream):
        return self.call("POST", "/v1/messages?beta=true", {"model": "m", "stream": stream, "messages": [
            {"role": "user", "content": [{"type": "text", "text": prompt}]}]})

    def test_streamed_messages_answer_in_the_order_claude_code_reads(self):
        status, kind, body = self.messages("qualquer", stream=True)
        self.assertEqual((status, kind), (200, "text/event-stream"))
        events = sse_events(body)
        names = [name for name, _ in events]
        self.assertEqual(names[:2], ["message_start", "content_block_start"])
        self.assertEqual(names[-3:], ["content_block_stop", "message_delta", "message_stop"])
        deltas = [data["delta"] for name, data in events if name == "content_block_delta"]
        self.assertGreater(len(deltas), 1, "the text is streamed in pieces")
        self.assertTrue(all(d["type"] == "text_delta" for d in deltas))
        text = "".join(d["text"] for d in deltas)
        self.assertIn("---FILE: Knowledge/Projetos/Demo/Arquitetura.md\n", text)
        self.assertIn("---END FILE---", text)
        self.assertEqual(events[-2][1]["delta"]["stop_reason"], "end_turn")

    def test_whole_messages_answer_and_head(self):
        status, _, body = self.messages("título", stream=False)
        answer = json.loads(body)
        self.assertEqual((status, answer["type"], answer["stop_reason"]), (200, "message", "end_turn"))
        self.assertIn("---FILE:", answer["content"][0]["text"])
        self.assertEqual(self.call("HEAD", "/")[0], 200)

    def test_streamed_responses_answer_for_codex(self):
        status, kind, body = self.call("POST", "/v1/responses", {"model": "m", "stream": True, "input": [
            {"type": "message", "role": "user", "content": [{"type": "input_text", "text": "oi"}]}]})
        self.assertEqual((status, kind), (200, "text/event-stream"))
        events = sse_events(body)
        self.assertEqual([name for name, _ in events],
                         ["response.created", "response.output_item.done", "response.completed"])
        item = events[1][1]["item"]
        self.assertEqual((item["type"], item["role"]), ("message", "assistant"))
        self.assertEqual([part["type"] for part in item["content"]], ["output_text"])
        self.assertIn("---FILE:", item["content"][0]["text"])
        self.assertIn("total_tokens", events[2][1]["response"]["usage"])

    def test_scripted_answers_by_prompt_and_the_record(self):
        self.standin.set_answers([{"match": "fase 2", "text": ARCHITECTURE},
                                  {"match": "fase 9", "status": 500}], default="padrão")
        for prompt, status, text in (("fase 2: arquitetura", 200, ARCHITECTURE), ("fase 9", 500, None),
                                     ("outra", 200, "padrão")):
            with self.subTest(prompt=prompt):
                got_status, _, body = self.messages(prompt, stream=False)
                self.assertEqual(got_status, status)
                if text is not None:
                    self.assertEqual(json.loads(body)["content"][0]["text"], text)
        self.assertEqual(self.standin.prompts(), ["fase 2: arquitetura", "fase 9", "outra"])
        self.assertEqual(self.standin.requests()[0]["body"]["model"], "m")
        # A body that is not JSON is refused and still recorded.
        request = urllib.request.Request(self.standin.origin + "/v1/messages", data=b"{", method="POST")
        with self.assertRaises(urllib.error.HTTPError) as refused:
            urllib.request.urlopen(request, timeout=10)
        self.assertEqual(refused.exception.code, 400)
        self.assertEqual(self.standin.requests()[-1]["body"], "{")


class RealRuntimeTestCase(StandInTestCase):
    def run_runtime(self, command, prompt, env):
        full_env = dict(self.home.env)
        full_env.update(env)
        return subprocess.run(command, input=prompt, cwd=self.home.project, env=full_env,
                              capture_output=True, text=True, timeout=300)


class RealClaudeCodeTest(RealRuntimeTestCase):
    def setUp(self):
        self.claude = harness.real_claude_code()
        super().setUp()

    def claude_p(self, prompt, *extra):
        command = [self.claude] + bootstrap_args(CLAUDE_BOOTSTRAP_ARGS, self.home.project) + list(extra)
        return self.run_runtime(command, prompt, self.standin.claude_env())

    def test_each_prompt_gets_its_scripted_file_blocks(self):
        self.standin.set_answers([{"match": "mapa de arquitetura", "text": ARCHITECTURE},
                                  {"match": "caminho fora", "text": ESCAPING}])
        for prompt, answer in (("Gere o mapa de arquitetura do projeto.", ARCHITECTURE),
                               ("Responda com um caminho fora do Vault.", ESCAPING)):
            with self.subTest(prompt=prompt):
                done = self.claude_p(prompt)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(done.stdout.strip(), answer)
                self.assertEqual(done.stderr, "")
        prompts = self.standin.prompts()
        self.assertEqual(len(prompts), 2, prompts)
        self.assertIn("Gere o mapa de arquitetura do projeto.", prompts[0])
        self.assertTrue(all(r["path"] == "/v1/messages?beta=true" and r["body"]["stream"]
                            for r in self.standin.requests() if r["method"] == "POST"))

    def test_skip_permissions_as_root_is_refused_before_any_call(self):
        if os.geteuid() != 0:
            self.skipTest("only root sees Claude Code refuse --dangerously-skip-permissions")
        done = self.claude_p("Gere o mapa de arquitetura do projeto.", "--dangerously-skip-permissions")
        self.assertEqual(done.returncode, 1)
        self.assertIn("--dangerously-skip-permissions cannot be used with root/sudo privileges", done.stderr)
        self.assertEqual(done.stdout, "")
        self.assertEqual(self.standin.prompts(), [])


class RealCodexCLITest(RealRuntimeTestCase):
    def setUp(self):
        harness.real_codex_cli()  # skips loudly when it cannot be had
        super().setUp()
        # A table already there (zelvo's own blocks, say) stays valid TOML.
        os.makedirs(self.home.env["CODEX_HOME"])
        with open(os.path.join(self.home.env["CODEX_HOME"], "config.toml"), "w", encoding="utf-8") as f:
            f.write('[profiles.lento]\nmodel = "outro"\n')
        self.standin.point_codex_at(self.home.env["CODEX_HOME"])

    def test_final_answer_alone_on_stdout_and_the_transcript_on_stderr(self):
        self.standin.set_answers([{"match": "mapa de arquitetura", "text": ARCHITECTURE}])
        # Found by name on PATH, as zelvo finds it.
        runtimes = harness.link_real_runtimes(self.home.path("runtimes"), "codex")
        env = dict(self.standin.codex_env(), PATH=runtimes + os.pathsep + self.home.env["PATH"])
        command = ["codex"] + bootstrap_args(CODEX_BOOTSTRAP_ARGS, self.home.project)
        done = self.run_runtime(command, "Gere o mapa de arquitetura do projeto.", env)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout.strip(), ARCHITECTURE)
        # The transcript repeats the blocks and ends with the token count.
        self.assertIn(ARCHITECTURE, done.stderr)
        self.assertRegex(done.stderr, r"tokens used\n[\d,]+\n?$")
        prompts = self.standin.prompts()
        self.assertEqual(len(prompts), 1, prompts)
        self.assertIn("Gere o mapa de arquitetura do projeto.", prompts[0])
        self.assertEqual(self.standin.requests()[-1]["body"]["stream"], True)


if __name__ == "__main__":
    unittest.main(verbosity=2)
