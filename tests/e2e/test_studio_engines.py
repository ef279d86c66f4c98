"""The studio bridge's engines run for real: a workspace sync against the
fake cloud service, and bootstrap runs with the stand-in runtime
(tests/fixtures/fakebin/fake-runtime) whose events reach the stream and
whose sessions the history lists. A terminate signal during a run stops
the runtime child before the bridge exits."""

import glob
import json
import os
import signal
import time

from bridge_client import Bridge
from harness import SOURCE_DIR, FakeCloud, ZelvoTestCase, read_text

FAKE_RUNTIME = os.path.join(SOURCE_DIR, "tests", "fixtures", "fakebin", "fake-runtime")


def child_pids(pid):
    """The children of every thread of the process."""
    found = set()
    for task in os.listdir("/proc/%d/task" % pid):
        with open("/proc/%d/task/%s/children" % (pid, task)) as f:
            found.update(int(child) for child in f.read().split())
    return found


class StudioEngines(ZelvoTestCase):
    def setUp(self):
        super().setUp()
        self.cloud = FakeCloud()
        self.addCleanup(self.cloud.stop)
        self.home.env["ZELVO_CLOUD_API_URL"] = self.cloud.origin
        self.bin = self.home.path("bin")
        os.makedirs(self.bin)
        os.symlink(FAKE_RUNTIME, os.path.join(self.bin, "codex"))
        self.runtime_log = self.home.path("runtime.log")
        self.home.env.update({"PATH": self.bin + ":/usr/bin:/bin", "FAKE_RUNTIME_LOG": self.runtime_log})
        self.vault = self.home.path("vault")
        os.makedirs(self.vault)
        os.makedirs(os.path.join(self.home.project, ".zelvo"))
        with open(os.path.join(self.home.project, ".zelvo", "config.json"), "w") as f:
            json.dump({"vault_path": self.vault}, f)
        self.code = self.home.path("loja")
        os.makedirs(os.path.join(self.code, "src"))
        with open(os.path.join(self.code, "src", "pedido.ts"), "w") as f:
            f.write("export {}\n")

    def start(self, **env):
        bridge = Bridge(self.home, env=dict(env, ZELVO_PROJECT_DIR=self.home.project))
        self.addCleanup(bridge.stop)
        events = bridge.open_events()
        self.addCleanup(events.close)
        return bridge, events

    def bootstrap_body(self, **extra):
        return dict({"project_path": self.code, "project_name": "Loja", "runtime": "codex",
                     "items": {"knowledge": False, "architecture": True, "domains": False, "flows": False, "adrs": False, "memory": False}, "allow_dangerous_read_only": True}, **extra)

    def test_workspace_sync_sends_pulls_and_reports_on_the_stream(self):
        bridge, events = self.start()
        bridge.json("POST", "/api/cloud/register", {"name": "Ana", "email": "ana@zelvo.dev", "password": "Senha 9"})
        workspace = bridge.json("POST", "/api/workspaces", {"name": "Time", "localPath": self.vault})
        with open(os.path.join(self.vault, "nota.md"), "w") as f:
            f.write("# Nota da Ana\n")

        dry = bridge.json("POST", "/api/workspaces/sync", {"workspace_id": workspace["id"], "dry_run": True})
        self.assertEqual(dry["created"], 1)
        self.assertEqual(self.cloud.state()["workspaces"][0]["files"], 0)

        first = bridge.json("POST", "/api/workspaces/sync", {"workspace_id": workspace["id"]})
        self.assertEqual((first["created"], first["conflicts"]), (1, 0))
        seen = events.events_until(lambda e: e.get("type") == "workspace:sync" and e.get("target") == "nota.md")
        self.assertTrue(seen)
        self.assertEqual(self.cloud.state()["workspaces"][0]["files"], 1)

        self.cloud.teammate_write(workspace["id"], "equipe.md", "# Do Bruno\n")
        second = bridge.json("POST", "/api/workspaces/sync",
                             {"workspace_id": workspace["id"], "vault_path": self.vault})
        self.assertEqual(second["pulled"], 1)
        self.assertEqual(read_text(os.path.join(self.vault, "equipe.md")), "# Do Bruno\n")

        status, text = bridge.error("POST", "/api/workspaces/sync", {"workspace_id": "nao-existe"})
        self.assertEqual(status, 502, text)

    def test_bootstrap_run_reaches_the_stream_and_the_history(self):
        bridge, events = self.start()
        self.assertEqual(bridge.json("GET", "/api/bootstrap/history"), [])
        self.assertEqual(bridge.json("POST", "/api/bootstrap/start", self.bootstrap_body()), {"status": "started"})
        seen = events.events_until(lambda e: e.get("type") in ("bootstrap:done", "bootstrap:phase:error"))
        types = [e["type"] for e in seen]
        self.assertEqual(types[-1], "bootstrap:done", seen[-3:])
        self.assertIn("bootstrap:phase:start", types)
        self.assertIn("bootstrap:file:created", types)
        self.assertTrue(os.path.exists(os.path.join(self.vault, "Knowledge", "Projetos", "Loja", "Arquitetura.md")))

        [session] = bridge.json("GET", "/api/bootstrap/history")
        self.assertEqual(session["completed_phases"], ["phase-1", "phase-2"])
        self.assertIn({"path": "Knowledge/Projetos/Loja/Arquitetura.md", "status": "created"}, session["files"])
        calls = [json.loads(line) for line in read_text(self.runtime_log).splitlines()]
        self.assertEqual(len(calls), 2)
        self.assertEqual(calls[0]["cwd"], self.code)

        # A request the run refuses ends on the stream; nothing is called.
        self.assertEqual(bridge.json("POST", "/api/bootstrap/start", self.bootstrap_body(runtime="gpt")),
                         {"status": "started"})
        [*_, refused] = events.events_until(lambda e: e.get("type") == "bootstrap:phase:error")
        self.assertIn("runtime inválido", refused["message"])
        self.assertEqual(len(read_text(self.runtime_log).splitlines()), 2)

    def test_a_damaged_project_file_stops_runs_instead_of_using_the_default_vault(self):
        config = os.path.join(self.home.project, ".zelvo", "config.json")
        with open(config, "w") as f:
            f.write('{"vault_path": ')
        bridge, _ = self.start()
        status, text = bridge.error("POST", "/api/bootstrap/start", self.bootstrap_body())
        self.assertEqual(status, 400, text)
        self.assertIn(config, text)
        bridge.json("POST", "/api/cloud/register", {"name": "Ana", "email": "ana@zelvo.dev", "password": "Senha 9"})
        status, text = bridge.error("POST", "/api/workspaces/sync", {"workspace_id": "w1"})
        self.assertEqual(status, 400, text)
        self.assertIn(config, text)
        self.assertFalse(os.path.exists(os.path.join(self.home.home, "Documents", "Zelvo")))
        self.assertFalse(os.path.exists(self.runtime_log), "no runtime was called")

    def test_either_signal_ends_streams_and_a_run_promptly_leaving_no_process(self):
        for sig in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal=sig):
                pidfile = self.home.path("runtime-%d.pid" % sig)
                bridge, first = self.start(FAKE_RUNTIME_MODE="sleep", FAKE_RUNTIME_PIDFILE=pidfile)
                streams = [first] + [bridge.open_events() for _ in range(4)]
                for stream in streams[1:]:
                    self.addCleanup(stream.close)
                self.assertEqual(bridge.json("POST", "/api/bootstrap/start", self.bootstrap_body()),
                                 {"status": "started"})
                deadline = time.monotonic() + 20
                while not os.path.exists(pidfile) or not read_text(pidfile):
                    self.assertLess(time.monotonic(), deadline, "o runtime não começou")
                    time.sleep(0.05)
                children = child_pids(bridge.proc.pid)
                self.assertIn(int(read_text(pidfile)), children)
                started = time.monotonic()
                self.assertEqual(bridge.stop(sig), 0)
                self.assertLess(time.monotonic() - started, 2.5)
                time.sleep(0.2)
                for pid in children:
                    with self.assertRaises(ProcessLookupError):
                        os.kill(pid, 0)

    def test_terminate_signal_stops_the_running_runtime(self):
        pidfile = self.home.path("runtime.pid")
        bridge, events = self.start(FAKE_RUNTIME_MODE="sleep", FAKE_RUNTIME_PIDFILE=pidfile)
        self.assertEqual(bridge.json("POST", "/api/bootstrap/start", self.bootstrap_body()), {"status": "started"})
        deadline = time.monotonic() + 20
        while not os.path.exists(pidfile) or not read_text(pidfile):
            self.assertLess(time.monotonic(), deadline, "o runtime não começou")
            time.sleep(0.05)
        runtime_pid = int(read_text(pidfile))
        self.assertEqual(bridge.json("POST", "/api/bootstrap/start", self.bootstrap_body()), {"status": "running"})
        self.assertEqual(bridge.stop(signal.SIGTERM), 0)
        time.sleep(0.2)
        with self.assertRaises(ProcessLookupError):
            os.kill(runtime_pid, 0)
        sessions = glob.glob(os.path.join(self.home.project, ".zelvo", "bootstrap", "session-*.json"))
        self.assertEqual(len(sessions), 1)
