"""The studio bridge's cloud and workspace routes, run for real against the
fake cloud service: login, registration, logout with their events, the
workspace list with local folders, members, invites, files, sync logs, and
every refusal of the workspace routes."""

import json
import os
import unittest

from bridge_client import Bridge
from harness import FakeCloud, ZelvoTestCase, read_text

PASSWORD = "Senha-Forte 9"


class StudioCloud(ZelvoTestCase):
    # The service the tests talk to: the fake (faults on demand) or zelvo-cloud.
    cloud_class = FakeCloud

    def setUp(self):
        super().setUp()
        self.cloud = self.cloud_class()
        self.addCleanup(self.cloud.stop)
        self.home.env["ZELVO_CLOUD_API_URL"] = self.cloud.origin
        self.bridge = Bridge(self.home, env={"ZELVO_PROJECT_DIR": self.home.project})
        self.addCleanup(self.bridge.stop)
        self.events = self.bridge.open_events()
        self.addCleanup(self.events.close)
        self.store = os.path.join(self.home.project, ".zelvo", "workspace-local-paths.json")

    def register(self):
        return self.bridge.json("POST", "/api/cloud/register",
                                {"name": "Ana", "email": "ana@zelvo.dev", "password": PASSWORD})

    def create_workspace(self, name, **extra):
        return self.bridge.json("POST", "/api/workspaces", dict(name=name, **extra))

    def test_account_routes_and_their_events(self):
        status = self.bridge.json("GET", "/api/cloud/status")
        self.assertFalse(status["authenticated"])

        self.assertEqual(self.bridge.error("POST", "/api/cloud/login",
                                           {"email": "ana@zelvo.dev", "password": "errada"})[0], 401)
        registered = self.register()
        self.assertTrue(registered["authenticated"])
        self.assertEqual(registered["user"]["email"], "ana@zelvo.dev")
        event = self.events.next_event()
        self.assertEqual((event["type"], event["step"], event["target"], event["status"], event["level"]),
                         ("cloud:status", "cloud", "account", "configured", "success"))
        self.assertEqual(event["data"]["user"]["email"], "ana@zelvo.dev")

        status, text = self.bridge.error("POST", "/api/cloud/login", {"email": "ana@zelvo.dev", "password": "x"})
        self.assertEqual(status, 401)
        self.assertTrue(text)
        self.assertTrue(self.bridge.json("POST", "/api/cloud/login",
                                         {"email": "ana@zelvo.dev", "password": PASSWORD})["authenticated"])
        self.assertEqual(self.events.next_event()["type"], "cloud:status")  # the wrong password emitted nothing
        self.assertTrue(self.bridge.json("GET", "/api/cloud/status")["authenticated"])

        self.assertEqual(self.bridge.error("POST", "/api/cloud/register",
                                           {"name": "Ana", "email": "ana@zelvo.dev", "password": PASSWORD})[0], 400)

        out = self.bridge.json("POST", "/api/cloud/logout")
        self.assertFalse(out["authenticated"])
        event = self.events.next_event()
        self.assertEqual((event["message"], event["status"], event["level"]),
                         ("Sessão Zelvo Cloud encerrada.", "missing", "warning"))
        self.assertFalse(os.path.exists(self.home.env["ZELVO_CLOUD_SESSION_FILE"]))
        # A second logout without a session still answers.
        self.assertFalse(self.bridge.json("POST", "/api/cloud/logout")["authenticated"])

    def test_workspace_routes_need_a_login(self):
        for method, path in [("GET", "/api/workspaces"), ("POST", "/api/workspaces"), ("GET", "/api/workspaces/x"),
                             ("GET", "/api/workspaces/x/members")]:
            with self.subTest(path=path):
                self.assertEqual(self.bridge.error(method, path), (401, "login Zelvo Cloud obrigatório"))

    def test_workspaces_members_invites_files_and_logs(self):
        self.register()
        folder = os.path.join(self.home.root, "pasta-equipe")
        os.makedirs(folder)
        plain = self.create_workspace("Equipe", localPath="   ")
        self.assertNotIn("localPath", plain)
        self.assertFalse(os.path.exists(self.store))
        workspace_id = plain["id"]

        listed = self.bridge.json("GET", "/api/workspaces")
        self.assertEqual([w["id"] for w in listed], [workspace_id])
        self.assertNotIn("localPath", listed[0])

        a_file = os.path.join(self.home.root, "arquivo")
        with open(a_file, "w") as f:
            f.write("x")
        self.assertEqual(self.bridge.error("POST", "/api/workspaces", {"name": "Outra", "localPath": a_file}),
                         (400, "pasta local do Workspace deve ser um diretório"))
        status, text = self.bridge.error("POST", "/api/workspaces",
                                         {"name": "Outra", "localPath": os.path.join(self.home.root, "nada")})
        self.assertEqual(status, 400)
        self.assertEqual([w["id"] for w in self.bridge.json("GET", "/api/workspaces")], [workspace_id])

        # A second person joins through an invite.
        invite = self.bridge.json("POST", "/api/workspaces/%s/invites" % workspace_id,
                                  {"email": "bia@zelvo.dev", "role": "reader"})
        self.assertEqual((invite["email"], invite["role"]), ("bia@zelvo.dev", "reader"))
        _, bia = self.cloud.api("POST", "/auth/register", {"name": "Bia", "email": "bia@zelvo.dev",
                                                            "password": PASSWORD})
        self.cloud.api("POST", "/workspaces/invites/accept", {"token": invite["token"]}, token=bia["accessToken"])
        members = self.bridge.json("GET", "/api/workspaces/%s/members" % workspace_id)
        bia_member = [m for m in members if m["role"] == "reader"][0]

        changed = self.bridge.json("PATCH", "/api/workspaces/%s/members/%s" % (workspace_id, bia_member["id"]),
                                   {"role": "contributor"})
        self.assertEqual(changed["role"], "contributor")
        self.assertEqual(self.bridge.json("GET", "/api/workspaces/%s/files" % workspace_id), [])
        self.assertEqual(self.bridge.json("GET", "/api/workspaces/%s/sync/logs" % workspace_id), [])
        removed = self.bridge.json("DELETE", "/api/workspaces/%s/members/%s" % (workspace_id, bia_member["id"]))
        self.assertIsInstance(removed, dict)

        # Refusals of the resource routes.
        refusals = [
            ("GET", "/api/workspaces/%s/members/x/y" % workspace_id, None, 404, "rota inválida"),
            ("GET", "/api/workspaces/", None, 400, "workspace inválido"),
            ("GET", "/api/workspaces/%20", None, 400, "workspace inválido"),
            ("GET", "/api/workspaces/%zz/members", None, 400, "workspace inválido"),
            ("PATCH", "/api/workspaces/%s/members/%%" % workspace_id, {"role": "reader"}, 400, "membro inválido"),
            ("DELETE", "/api/workspaces/%s/members/%%20" % workspace_id, None, 400, "membro inválido"),
            ("GET", "/api/workspaces/%s" % workspace_id, None, 405, "método ou recurso inválido"),
            ("POST", "/api/workspaces/%s/files" % workspace_id, None, 405, "método ou recurso inválido"),
            ("PUT", "/api/workspaces", None, 405, "método inválido"),
            ("PATCH", "/api/workspaces/%s/members/x" % workspace_id, "", 400, "payload inválido"),
            ("PATCH", "/api/workspaces/%s/local-path" % workspace_id, "[]", 400, "payload inválido"),
            ("PATCH", "/api/workspaces/%s/local-path" % workspace_id, {"localPath": a_file}, 400,
             "pasta local do Workspace deve ser um diretório"),
            ("PATCH", "/api/workspaces/ws-desconhecido/local-path", {"localPath": folder}, 404,
             "workspace não encontrado ou sem acesso"),
        ]
        for method, path, body, status, message in refusals:
            with self.subTest(method=method, path=path):
                if isinstance(body, str):
                    got = self.bridge.request(method, path, raw_body=body)
                    got = (got[0], got[2].rstrip("\n"))
                else:
                    got = self.bridge.error(method, path, body)
                self.assertEqual(got, (status, message))

        # An id with an escaped slash reaches the cloud as one segment; the
        # cloud does not know it.
        status, text = self.bridge.error("GET", "/api/workspaces/a%2Fb/members")
        self.assertEqual(status, 502)
        self.assertTrue(any("/workspaces/a%2Fb/members" in r.get("path", "") or "a%2Fb" in json.dumps(r)
                            for r in self.cloud.requests()), self.cloud.requests()[-3:])

        deleted = self.bridge.json("DELETE", "/api/workspaces/%s" % workspace_id)
        self.assertIsInstance(deleted, dict)
        self.assertEqual(self.bridge.json("GET", "/api/workspaces"), [])

    def test_cloud_failures_are_bad_gateway_and_a_refresh_is_stored(self):
        self.register()
        self.create_workspace("Equipe")
        session_file = self.home.env["ZELVO_CLOUD_SESSION_FILE"]
        before = json.loads(read_text(session_file))
        self.cloud.expire_access_tokens()
        self.assertEqual(len(self.bridge.json("GET", "/api/workspaces")), 1)
        after = json.loads(read_text(session_file))
        self.assertNotEqual(before["access_token"], after["access_token"])

        self.cloud.add_fault(path="/workspaces", status=500, body="falha interna")
        status, text = self.bridge.error("GET", "/api/workspaces")
        self.assertEqual(status, 502)
        self.assertIn("falha interna", text)

    def test_creation_reads_a_workspace_nested_in_the_answer(self):
        self.register()
        folder = os.path.join(self.home.root, "pasta-aninhada")
        os.makedirs(folder)
        nested = {"workspace": {"id": "ws-aninhado", "name": "Aninhado", "slug": "aninhado"}}
        self.cloud.add_fault(path="/workspaces", method="POST", status=201, body=json.dumps(nested),
                             contentType="application/json")
        created = self.bridge.json("POST", "/api/workspaces", {"name": "Aninhado", "localPath": folder})
        self.assertEqual(created["workspace"]["id"], "ws-aninhado")
        self.assertEqual(created["localPath"], folder)
        self.assertEqual(json.loads(read_text(self.store))["workspaces"], {"ws-aninhado": folder})
        state = json.loads(read_text(os.path.join(folder, ".zelvo", "workspace.json")))
        self.assertIn("ws-aninhado", json.dumps(state))


if __name__ == "__main__":
    unittest.main()
