"""The workspace commands against the fake cloud service: two local folders
stand for two machines of one team (Ana and Bruno, each with a home and a
login), synchronised through one workspace."""

import fcntl
import glob
import hashlib
import json
import os
import re
import subprocess
import unittest

from harness import FakeCloud, TempHome, run_zelvo, ZelvoTestCase, read_text

LOGIN_NEEDED = "login Zelvo Cloud obrigatório; execute `zelvo login` antes de usar Workspace"
SYNC_LOGIN_NEEDED = "login Zelvo Cloud obrigatório; execute `zelvo login` antes de sincronizar Workspace"
COUNTS = re.compile(r"Criados: (\d+) \| Atualizados: (\d+) \| Baixados: (\d+) \| Conflitos: (\d+) \| "
                    r"Sem alteração: (\d+) \| Ignorados: (\d+)")


def write(path, content):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(content if isinstance(content, bytes) else content.encode())


def snapshot(folder):
    """Every file and link under the folder: path -> bytes (or link target)."""
    found = {}
    for parent, dirs, names in os.walk(folder):
        for name in dirs + names:
            path = os.path.join(parent, name)
            if os.path.islink(path):
                found[path] = "link:" + os.readlink(path)
            elif os.path.isfile(path):
                with open(path, "rb") as f:
                    found[path] = f.read()
    return found


class Machine:
    """One teammate: a home with a login and a vault folder."""

    def __init__(self, cloud, name, email):
        self.home = TempHome()
        self.home.env["ZELVO_CLOUD_API_URL"] = cloud.origin
        self.vault = self.home.path("vault")
        os.makedirs(self.vault)
        self.run_ok("register", "--name", name, "--email", email, "--password", "senha-forte-1")

    def run(self, *args, **kwargs):
        return run_zelvo(args, home=self.home, **kwargs)

    def run_ok(self, *args, **kwargs):
        done = self.run(*args, **kwargs)
        if done.returncode != 0:
            raise AssertionError("zelvo %s falhou: %s%s" % (" ".join(args), done.stdout, done.stderr))
        return done

    def sync(self, workspace_id, *extra):
        done = self.run_ok("workspace", "sync", "--workspace", workspace_id, "--vault", self.vault, *extra)
        return done.stdout, tuple(int(n) for n in COUNTS.search(done.stdout).groups())

    def state(self):
        with open(os.path.join(self.vault, ".zelvo", "workspace.json")) as f:
            return json.load(f)

    def manifest(self):
        with open(os.path.join(self.vault, ".zelvo", "files-manifest.json")) as f:
            return json.load(f)

    def path(self, relative):
        return os.path.join(self.vault, relative)


class TeamFixture(unittest.TestCase):
    """Ana and Bruno, each with a login, and the fake service."""
    # The service the tests talk to: the fake (faults on demand) or zelvo-cloud.
    cloud_class = FakeCloud

    def setUp(self):
        self.cloud = self.cloud_class()
        self.addCleanup(self.cloud.stop)
        self.ana = Machine(self.cloud, "Ana Souza", "ana@zelvo.dev")
        self.addCleanup(self.ana.home.cleanup)
        self.bruno = Machine(self.cloud, "Bruno Lima", "bruno@zelvo.dev")
        self.addCleanup(self.bruno.home.cleanup)

    def create_team(self, slug="nucleo"):
        """Ana creates the workspace and Bruno joins it: the identifier."""
        done = self.ana.run_ok("workspace", "create", "--name", "Time Núcleo", "--slug", slug)
        workspace_id = re.search(r"id:(ws_\w+)", done.stdout).group(1)
        invite = self.ana.run_ok("workspace", "invite", "--workspace", workspace_id, "--email", "bruno@zelvo.dev")
        token = re.search(r"Token: (\S+)", invite.stdout).group(1)
        self.bruno.run_ok("workspace", "accept", "--token", token)
        return workspace_id


class WorkspaceTeam(TeamFixture):
    def test_commands_manage_a_team(self):
        listed = self.ana.run_ok("workspace", "list")
        self.assertIn("Workspaces\n\nNenhum workspace encontrado.\n", listed.stdout)

        created = self.ana.run_ok("workspace", "create", "--name", " Time Núcleo ", "--slug", "nucleo")
        self.assertIn("Workspace criado\n\nworkspace: map[", created.stdout)
        self.assertIn("name:Time Núcleo", created.stdout)
        workspace_id = re.search(r"id:(ws_\w+)", created.stdout).group(1)

        invite = self.ana.run_ok("workspace", "invite", "--workspace", workspace_id, "--email", " bruno@zelvo.dev ")
        self.assertIn("Convite criado para bruno@zelvo.dev como contributor.\nToken: ", invite.stdout)
        reader = self.ana.run_ok("workspace", "invite", "--workspace", workspace_id, "--email", "c@zelvo.dev",
                                 "--role", "reader")
        self.assertIn("como reader.", reader.stdout)
        token = re.search(r"Token: (\S+)", invite.stdout).group(1)

        accepted = self.bruno.run_ok("workspace", "accept", "--token", token)
        self.assertEqual(accepted.stdout, "Convite aceito.\nworkspaceId: %s\n" % workspace_id)

        members = self.bruno.run_ok("workspace", "members", "--workspace", workspace_id)
        lines = members.stdout.splitlines()
        self.assertEqual(lines[0], "Membros")
        self.assertEqual(len(lines), 3)
        self.assertRegex(lines[1], r"^- usr_\w+ papel=owner id=mem_\w+$")
        self.assertRegex(lines[2], r"^- usr_\w+ papel=contributor id=mem_\w+$")

        listed = self.bruno.run_ok("workspace", "list")
        self.assertIn("- Time Núcleo (%s) papel=contributor slug=nucleo\n" % workspace_id, listed.stdout)

    def test_two_folders_stay_in_sync_and_keep_both_sides_of_a_conflict(self):
        workspace_id = self.create_team()
        write(self.ana.path("Index.md"), "# Índice\n")
        write(self.ana.path("AI/Context/stack.md"), "C++23\n")
        write(self.ana.path("notes.txt"), "texto\n")

        # First push.
        out, counts = self.ana.sync(workspace_id)
        self.assertEqual(counts, (3, 0, 0, 0, 0, 0), out)
        self.assertIn("- [created] AI/Context/stack.md — Arquivo enviado ao Workspace.\n", out)
        self.assertIn("Vault: %s\nWorkspace: %s\n" % (self.ana.vault, workspace_id), out)
        state = self.ana.state()
        self.assertEqual(state["lastKnownRevision"], 1)
        self.assertFalse(state["dirty"])
        self.assertTrue(state["lastSyncAt"].endswith("Z"))
        self.assertEqual(self.ana.manifest()["Index.md"]["hash"], hashlib.sha256("# Índice\n".encode()).hexdigest())

        # A clone into an empty folder.
        out, counts = self.bruno.sync(workspace_id)
        self.assertEqual(counts, (0, 0, 3, 0, 3, 0), out)
        self.assertEqual(read_text(self.bruno.path("AI/Context/stack.md")), "C++23\n")
        self.assertEqual(self.bruno.state()["lastKnownRevision"], 1)

        # A run without changes pulls and sends nothing but still records the time.
        out, counts = self.bruno.sync(workspace_id)
        self.assertEqual(counts, (0, 0, 0, 0, 3, 0), out)

        # A teammate's change is pulled.
        self.cloud.teammate_write(workspace_id, "AI/Context/stack.md", "C++23 e CMake\n")
        out, counts = self.ana.sync(workspace_id)
        self.assertEqual(counts, (0, 0, 1, 0, 3, 0), out)
        self.assertIn("- [pulled] AI/Context/stack.md — Arquivo remoto aplicado localmente.\n", out)
        self.assertEqual(read_text(self.ana.path("AI/Context/stack.md")), "C++23 e CMake\n")

        # The same note changed on both sides: Bruno sends first, Ana keeps hers.
        write(self.bruno.path("Index.md"), "# Índice do Bruno\n")
        write(self.ana.path("Index.md"), "# Índice da Ana\n")
        out, counts = self.bruno.sync(workspace_id)
        self.assertEqual(counts[:4], (0, 1, 1, 0), out)
        out, counts = self.ana.sync(workspace_id)
        self.assertEqual(counts[3], 1, out)
        self.assertIn("- [conflict] Index.md — Arquivo local preservado; versão remota salva em AI/Conflicts.\n", out)
        self.assertIn("- [skipped] Index.md — Arquivo preservado por conflito; resolva manualmente antes de enviar.\n",
                      out)
        self.assertEqual(read_text(self.ana.path("Index.md")), "# Índice da Ana\n")
        copies = glob.glob(self.ana.path("AI/Conflicts/%s/*/Index.md" % workspace_id))
        self.assertEqual(len(copies), 1, copies)
        self.assertRegex(copies[0], r"/\d{4}-\d\d-\d\d-\d\d-\d\d-\d\d/Index.md$")
        self.assertEqual(read_text(copies[0]), "# Índice do Bruno\n")
        self.assertTrue(self.ana.state()["dirty"])

        # Resolved on the next run (Ana's version goes out), and received by Bruno.
        out, counts = self.ana.sync(workspace_id)
        self.assertIn("- [updated] Index.md — Nova versão enviada ao Workspace.\n", out)
        self.assertFalse(self.ana.state()["dirty"])
        out, counts = self.bruno.sync(workspace_id)
        self.assertIn("- [pulled] Index.md", out)
        self.assertEqual(read_text(self.bruno.path("Index.md")), "# Índice da Ana\n")
        # Conflict copies never travel.
        self.assertFalse(os.path.exists(self.bruno.path("AI/Conflicts")))

    def test_dry_run_changes_nothing_and_sends_nothing(self):
        workspace_id = self.create_team()
        write(self.ana.path("a.md"), "a\n")
        self.ana.sync(workspace_id)
        write(self.ana.path("a.md"), "a mudado\n")
        write(self.ana.path("b.md"), "b\n")
        self.cloud.teammate_write(workspace_id, "c.md", "c do colega\n")
        before = snapshot(self.ana.vault)
        requests_before = len(self.cloud.requests())

        out, counts = self.ana.sync(workspace_id, "--dry-run")
        self.assertEqual(counts, (1, 1, 1, 0, 0, 0), out)
        self.assertIn("- [would-update] a.md — Arquivo local seria enviado ao Workspace.\n", out)
        self.assertIn("- [would-create] b.md — Arquivo local seria criado no Workspace.\n", out)
        self.assertIn("- [would-pull] c.md — Arquivo remoto seria aplicado localmente.\n", out)
        self.assertEqual(snapshot(self.ana.vault), before)
        sent = [r for r in self.cloud.requests()[requests_before:] if r["method"] != "GET"]
        self.assertEqual(sent, [])

        # The same run for real sends what the dry run announced.
        out, counts = self.ana.sync(workspace_id)
        self.assertEqual(counts, (1, 1, 1, 0, 1, 0), out)

    def test_without_vault_the_project_setup_names_the_vault(self):
        workspace_id = self.create_team()
        write(self.ana.path("a.md"), "a\n")
        project = self.ana.home.project
        os.makedirs(os.path.join(project, ".zelvo"), exist_ok=True)
        with open(os.path.join(project, ".zelvo", "config.json"), "w") as f:
            json.dump({"vault_path": self.ana.vault}, f)
        done = self.ana.run_ok("workspace", "sync", "--workspace", workspace_id, cwd=project)
        self.assertIn("Vault: %s\n" % self.ana.vault, done.stdout)
        self.assertIn("- [created] a.md", done.stdout)

    def test_ignored_names_extensions_sizes_and_binary_files_are_never_sent(self):
        workspace_id = self.create_team()
        sent = {
            "diagram.svg": "<svg/>",
            "notes": "sem extensão\n",
            "exact.md": b"x" * 2097152,
            "late-zero.md": b"x" * 4096 + b"\0",
        }
        ignored = {
            "notes.md~": "x", "~lock": "x", ".#notes.md": "x", "Image.PNG": "x", "font.woff2": "x",
            "big.md": b"x" * 2097153, "zero.md": b"x" * 4095 + b"\0",
            ".obsidian/app.json": "{}", ".git/config": "x", "node_modules/a/index.js": "x",
            "AI/Conflicts/old/a.md": "x", "sub/build/out.txt": "x",
        }
        for name, content in list(sent.items()) + list(ignored.items()):
            write(self.ana.path(name), content)
        out, counts = self.ana.sync(workspace_id)
        self.assertEqual(counts[0], len(sent), out)
        stored = {r["path"] for r in self.bruno_pull(workspace_id)}
        self.assertEqual(stored, set(sent))

    def bruno_pull(self, workspace_id):
        self.bruno.sync(workspace_id)
        return [{"path": os.path.relpath(p, self.bruno.vault)} for p in snapshot(self.bruno.vault)
                if "/.zelvo/" not in p and os.path.isfile(p)]

    def test_hostile_pull_writes_nothing_outside_the_synchronised_files(self):
        workspace_id = self.create_team()
        outside = self.ana.home.path("fora.md")
        os.symlink(self.ana.home.path("alvo"), self.ana.path("Projects"))
        os.makedirs(self.ana.home.path("alvo"))
        hostile = [".obsidian/plugins/x/main.js", ".git/hooks/pre-commit", ".zelvo/workspace.json",
                   "../fora.md", "a/../../fora.md", "docs/.obsidian/workspace.json", "AI/Conflicts/x/a.md",
                   "tool.exe", "Projects/plantado.md", "/", "sub//x.md"]
        for path in hostile:
            self.cloud.teammate_write(workspace_id, path, "plantado\n")
        self.cloud.teammate_write(workspace_id, "\\docs\\ok.md", "bem-vindo\n")
        out, counts = self.ana.sync(workspace_id)
        self.assertEqual(counts[2], 1, out)
        # Each refused path, and the local link itself, which is never followed.
        self.assertEqual(counts[5], len(hostile) + 1, out)
        self.assertEqual(read_text(self.ana.path("docs/ok.md")), "bem-vindo\n")
        self.assertFalse(os.path.exists(outside))
        self.assertEqual(os.listdir(self.ana.home.path("alvo")), [])
        for path in hostile:
            self.assertNotIn(b"plantado", b"".join(v for v in snapshot(self.ana.vault).values()
                                                    if isinstance(v, bytes)), path)
        self.assertEqual(self.ana.state()["workspaceId"], workspace_id)
        self.assertIn("Caminho remoto recusado", out)

    def test_failures_of_the_service_write_nothing_and_keep_the_state(self):
        workspace_id = self.create_team()
        write(self.ana.path("a.md"), "a\n")
        self.ana.sync(workspace_id)
        state = read_text(os.path.join(self.ana.vault, ".zelvo", "workspace.json"))
        self.cloud.teammate_write(workspace_id, "b.md", "b\n")
        write(self.ana.path("c.md"), "c\n")
        pull = "/workspaces/%s/sync/pull" % workspace_id
        push = "/workspaces/%s/sync/push" % workspace_id
        cases = [
            (dict(path=pull, status=500, body='{"message":"banco fora do ar"}'),
             "Zelvo Cloud retornou HTTP 500: banco fora do ar", False),
            (dict(path=pull, status=200, body="<html>"), "", False),
            (dict(path=pull, truncate=True, status=200, body='{"files":[' + '{"path":"x"},' * 200 + "{}]}"), "",
             False),
            # The pull was applied (b.md written) but the push failed: nothing saved.
            (dict(path=push, status=502, body=""), "Zelvo Cloud retornou HTTP 502", True),
        ]
        for fault, message, pulled in cases:
            with self.subTest(fault=fault):
                self.cloud.add_fault(**fault)
                done = self.ana.run("workspace", "sync", "--workspace", workspace_id, "--vault", self.ana.vault)
                self.assertEqual(done.returncode, 1, done.stdout)
                self.assertEqual(done.stdout, "")
                if message:
                    self.assertIn(message, done.stderr)
                self.assertEqual(os.path.exists(self.ana.path("b.md")), pulled)
                self.assertEqual(read_text(os.path.join(self.ana.vault, ".zelvo", "workspace.json")), state)
        out, counts = self.ana.sync(workspace_id)
        self.assertEqual(counts[0], 1, out)

    def test_bad_folders_and_names(self):
        workspace_id = self.create_team()
        missing = self.ana.home.path("nada")
        done = self.ana.run("workspace", "sync", "--workspace", workspace_id, "--vault", missing)
        self.assertEqual(done.returncode, 1)
        self.assertTrue(done.stderr.strip().endswith("pasta do Workspace não encontrada: " + missing), done.stderr)
        a_file = self.ana.home.path("arquivo")
        write(a_file, "x")
        done = self.ana.run("workspace", "sync", "--workspace", workspace_id, "--vault", a_file)
        self.assertIn("caminho do Workspace não é uma pasta", done.stderr)

        # A file name that is not UTF-8 stays local, with an event.
        write(os.path.join(os.fsencode(self.ana.vault), b"nota-\xff.md"), "x")
        # So does a text that is not UTF-8: a JSON text would carry it changed.
        write(self.ana.path("latin1.txt"), "ação".encode("latin-1"))
        write(self.ana.path("ok.md"), "ok\n")
        out, counts = self.ana.sync(workspace_id)
        self.assertEqual((counts[0], counts[5]), (1, 2), out)
        self.assertIn("Nome de arquivo não é UTF-8 válido", out)
        self.assertIn("- [skipped] latin1.txt — Conteúdo não é UTF-8 válido; arquivo não sincronizado.", out)

        # An unreadable local file stops the run with its path and saves nothing.
        unreadable = self.ana.path("segredo.md")
        write(unreadable, "x")
        os.chmod(unreadable, 0)
        if os.access(unreadable, os.R_OK):
            self.skipTest("executando como root: o arquivo continua legível")
        done = self.ana.run("workspace", "sync", "--workspace", workspace_id, "--vault", self.ana.vault)
        self.assertEqual(done.returncode, 1)
        self.assertIn("não foi possível ler %s" % unreadable, done.stderr)

    def test_a_second_run_on_the_same_folder_waits_then_fails_clearly(self):
        workspace_id = self.create_team()
        write(self.ana.path("a.md"), "a\n")
        self.ana.sync(workspace_id)
        with open(os.path.join(self.ana.vault, ".zelvo", "sync.lock"), "a") as held:
            fcntl.flock(held, fcntl.LOCK_EX)
            done = self.ana.run("workspace", "sync", "--workspace", workspace_id, "--vault", self.ana.vault)
        self.assertEqual(done.returncode, 1)
        self.assertIn("outra sincronização desta pasta está em andamento", done.stderr)
        self.ana.sync(workspace_id)


class WorkspaceFaults(TeamFixture):
    """What a hostile or unlucky peer used to make of a sync: notes merged,
    secrets sent, false conflicts, a sync stuck for the whole team."""

    def test_names_the_service_would_change_are_kept_local_and_reported_once(self):
        workspace_id = self.create_team()
        local = {
            "n.md": "a nota\n", "n.md ": "o rascunho\n",             # one cleans onto the other
            "docs/plano.md": "o plano\n", "docs\\plano.md": "outro\n",
            " solto.md": "x\n", "esc\x1b]0;titulo\x07.md": "x\n", "ok.md": "ok\n",
        }
        for name, text in local.items():
            write(self.ana.path(name), text)
        out, counts = self.ana.sync(workspace_id)
        self.assertEqual((counts[0], counts[5]), (1, 6), out)
        self.assertNotIn("\x1b", out)
        for shown, reason in [("n.md", "confundiria"), ("n.md ", "espaço"), ("docs/plano.md", "confundiria"),
                              ("docs\\plano.md", "barra invertida"), (" solto.md", "espaço"),
                              ("esc?]0;titulo?.md", "caracteres de controle")]:
            lines = [line for line in out.splitlines() if line.startswith("- [skipped] %s — " % shown)]
            self.assertEqual(len(lines), 1, (shown, out))
            self.assertIn(reason, lines[0])
        self.bruno.sync(workspace_id)
        self.assertEqual(sorted(os.listdir(self.bruno.vault)), [".zelvo", "ok.md"])
        for name, text in local.items():
            self.assertEqual(read_text(self.ana.path(name)), text)

    def test_links_are_never_read_or_sent_nor_written_through(self):
        workspace_id = self.create_team()
        secret = self.ana.home.path("segredo/id_ed25519")
        write(secret, "-----BEGIN OPENSSH PRIVATE KEY-----\n")
        os.symlink(secret, self.ana.path("chave.md"))
        os.makedirs(self.ana.path("docs"))
        os.symlink(os.path.dirname(secret), self.ana.path("docs/pasta"))
        write(self.ana.path("ok.md"), "ok\n")
        out, counts = self.ana.sync(workspace_id)
        self.assertEqual((counts[0], counts[5]), (1, 2), out)
        self.assertIn("- [skipped] chave.md — Link simbólico", out)
        self.assertIn("- [skipped] docs/pasta — Link simbólico", out)
        self.assertFalse(any("PRIVATE KEY" in r["body"] for r in self.cloud.requests()))

        # A teammate's note of that name neither replaces the link nor is
        # compared with the key behind it.
        self.cloud.teammate_write(workspace_id, "chave.md", "do colega\n")
        out, counts = self.ana.sync(workspace_id)
        self.assertIn("- [skipped] chave.md — Caminho remoto recusado: passa por um link", out)
        self.assertEqual(os.readlink(self.ana.path("chave.md")), secret)
        self.assertEqual(read_text(secret), "-----BEGIN OPENSSH PRIVATE KEY-----\n")

    def test_both_revision_models_give_no_false_conflict_with_your_own_text(self):
        for per_file in (False, True):
            with self.subTest(per_file=per_file):
                self.cloud.set_revision_model(per_file)
                workspace_id = self.create_team(slug="nucleo-%s" % ("arquivo" if per_file else "envio"))
                for name in ("a.md", "b.md", "c.md"):
                    write(self.ana.path(name), "%s\n" % name)
                out, counts = self.ana.sync(workspace_id)
                self.assertEqual(counts[0], 3, out)
                revision = self.cloud_revision(workspace_id)
                self.assertEqual(revision, 3 if per_file else 1)
                # Every revision up to the push's own was this push's: known.
                self.assertEqual(self.ana.state()["lastKnownRevision"], revision)
                write(self.ana.path("b.md"), "b.md editado\n")
                out, counts = self.ana.sync(workspace_id)
                self.assertEqual(counts[:4], (0, 1, 0, 0), out)
                self.assertIn("- [updated] b.md", out)
                self.assertFalse(os.path.exists(self.ana.path("AI/Conflicts")))
                self.assertFalse(self.ana.state()["dirty"])
                for name in ("a.md", "b.md", "c.md"):
                    os.remove(self.ana.path(name))
                os.remove(os.path.join(self.ana.vault, ".zelvo", "files-manifest.json"))
                os.remove(os.path.join(self.ana.vault, ".zelvo", "workspace.json"))

    def cloud_revision(self, workspace_id):
        return next(w["revision"] for w in self.cloud.state()["workspaces"] if w["id"] == workspace_id)

    def test_own_files_pulled_back_are_no_change_and_equal_files_are_not_rewritten(self):
        workspace_id = self.create_team()
        write(self.ana.path("a.md"), "a\n")
        write(self.ana.path("b.md"), "b\n")
        self.ana.sync(workspace_id)
        # As after a crash between the manifest and the state: the next run
        # pulls this folder's own files again.
        state_path = os.path.join(self.ana.vault, ".zelvo", "workspace.json")
        state = self.ana.state()
        state["lastKnownRevision"] = 0
        with open(state_path, "w") as f:
            json.dump(state, f)
        write(self.ana.path("a.md"), "a editado\n")
        out, counts = self.ana.sync(workspace_id)
        self.assertEqual(counts, (0, 1, 0, 0, 1, 0), out)
        self.assertIn("- [updated] a.md", out)
        self.assertFalse(os.path.exists(self.ana.path("AI/Conflicts")))

        # Bruno already has the same b.md: agreed, not rewritten nor pulled.
        write(self.bruno.path("b.md"), "b\n")
        before = os.stat(self.bruno.path("b.md")).st_ino
        out, counts = self.bruno.sync(workspace_id)
        self.assertEqual(counts, (0, 0, 1, 0, 2, 0), out)
        self.assertNotIn("[pulled] b.md", out)
        self.assertEqual(os.stat(self.bruno.path("b.md")).st_ino, before)
        self.assertEqual(self.bruno.manifest()["b.md"]["hash"], hashlib.sha256(b"b\n").hexdigest())

        # A run that changes nothing leaves the manifest file as it was.
        manifest_path = os.path.join(self.bruno.vault, ".zelvo", "files-manifest.json")
        manifest_before = os.stat(manifest_path).st_ino
        out, counts = self.bruno.sync(workspace_id)
        self.assertEqual(counts[:4], (0, 0, 0, 0), out)
        self.assertEqual(os.stat(manifest_path).st_ino, manifest_before)
        self.assertEqual(self.bruno.manifest()["b.md"]["hash"], hashlib.sha256(b"b\n").hexdigest())

    def test_a_pull_over_64_mib_arrives_whole(self):
        workspace_id = self.create_team()
        self.cloud.bulk_files(workspace_id, 36, 1900000, prefix="grande-")
        out, counts = self.bruno.sync(workspace_id)
        self.assertEqual(counts[2], 36, out[-500:])
        self.assertEqual(os.path.getsize(self.bruno.path("grande-35.md")), 1900000)
        out, counts = self.bruno.sync(workspace_id)
        self.assertEqual(counts, (0, 0, 0, 0, 36, 0), out[-500:])

    def test_hostile_records_are_skipped_and_the_rest_goes_on(self):
        workspace_id = self.create_team()
        long_name = "n" * 240 + ".md"
        too_long = "n" * 300 + ".md"
        raw = lambda text: text.hex()  # noqa: E731
        self.cloud.teammate_write(workspace_id, "surrogate.md", "x", rawContentHex=raw(b'"a\\ud800b"'))
        self.cloud.teammate_write(workspace_id, "latin1.md", "x", rawContentHex=raw(b'"a\xe7\xe3o"'))
        self.cloud.teammate_write(workspace_id, "bad-name", "x", rawPathHex=raw(b'"nota-\xff.md"'))
        self.cloud.teammate_write(workspace_id, "\x1b]0;pwned\x07nota.md", "x")
        self.cloud.teammate_write(workspace_id, "enorme.md", "x" * (2 * 1024 * 1024 + 1))
        self.cloud.teammate_write(workspace_id, too_long, "longo\n")
        self.cloud.teammate_write(workspace_id, long_name, "longo mas cabe\n")
        self.cloud.teammate_write(workspace_id, "ok.md", "ok\n")
        for attempt in range(2):
            out, counts = self.ana.sync(workspace_id)
            self.assertNotIn("\x1b", out)
            if attempt == 0:
                self.assertEqual((counts[2], counts[5]), (2, 6), out)
                self.assertIn("- [skipped] surrogate.md — Arquivo remoto com texto inválido", out)
                self.assertIn("- [skipped] latin1.md — Arquivo remoto com texto inválido", out)
                self.assertIn("- [skipped] enorme.md — Arquivo remoto maior que o limite", out)
                self.assertIn("- [skipped] %s — Nome longo demais" % too_long, out)
                self.assertIn("- [skipped] ?]0;pwned?nota.md — Caminho remoto recusado", out)
        self.assertEqual(read_text(self.ana.path("ok.md")), "ok\n")
        self.assertEqual(read_text(self.ana.path(long_name)), "longo mas cabe\n")
        self.assertEqual(sorted(os.listdir(self.ana.vault)), sorted([".zelvo", "ok.md", long_name]))

    def test_a_huge_local_file_is_never_read_and_a_long_workspace_name_still_keeps_conflicts(self):
        workspace_id = self.create_team()
        huge = self.ana.path("grande.md")
        with open(huge, "wb") as f:
            f.truncate(3 * 1024 ** 3)
        write(self.ana.path("nota.md"), "minha\n")
        self.ana.sync(workspace_id)
        state_path = os.path.join(self.ana.vault, ".zelvo", "workspace.json")
        state = self.ana.state()
        state["workspaceName"] = "Time " * 60
        with open(state_path, "w") as f:
            json.dump(state, f)
        self.cloud.teammate_write(workspace_id, "grande.md", "pequena\n")
        self.cloud.teammate_write(workspace_id, "nota.md", "do colega\n")
        write(self.ana.path("nota.md"), "minha, mudada\n")
        out, counts = self.ana.sync(workspace_id)
        self.assertEqual(counts[3], 2, out)
        self.assertEqual(os.path.getsize(huge), 3 * 1024 ** 3)
        copies = glob.glob(self.ana.path("AI/Conflicts/*/*/*.md"))
        self.assertEqual(len(copies), 2, copies)
        folder = os.path.basename(os.path.dirname(os.path.dirname(copies[0])))
        self.assertLessEqual(len(folder.encode()), 80)
        self.assertTrue(folder.startswith("Time Time"), folder)

    def test_service_texts_reach_the_terminal_filtered(self):
        done = self.ana.run_ok("workspace", "create", "--name", "Time \x1b[2J\x1b]0;pwned\x07Vermelho")
        self.assertNotIn("\x1b", done.stdout)
        listed = self.ana.run_ok("workspace", "list")
        self.assertNotIn("\x1b", listed.stdout)
        self.assertIn("Vermelho", listed.stdout)


class WorkspaceWithoutLogin(ZelvoTestCase):
    # The service the tests talk to: the fake (faults on demand) or zelvo-cloud.
    cloud_class = FakeCloud

    def setUp(self):
        super().setUp()
        self.cloud = self.cloud_class()
        self.addCleanup(self.cloud.stop)
        self.home.env["ZELVO_CLOUD_API_URL"] = self.cloud.origin

    def test_no_session_asks_for_a_login_and_sends_nothing(self):
        vault = self.home.path("vault")
        os.makedirs(vault)
        for args, message in [
            (("workspace", "list"), LOGIN_NEEDED),
            (("workspace", "members", "--workspace", "ws_1"), LOGIN_NEEDED),
            (("workspace", "create", "--name", "x", "--api-url", self.cloud.api_url), LOGIN_NEEDED),
            (("workspace", "sync", "--workspace", "ws_1", "--vault", vault), SYNC_LOGIN_NEEDED),
        ]:
            done = self.zelvo(*args)
            self.assertEqual((done.returncode, done.stdout), (1, ""), args)
            self.assertTrue(done.stderr.strip().endswith(message), done.stderr)
        self.assertEqual(self.cloud.requests(), [])
        self.assertEqual(os.listdir(vault), [])


if __name__ == "__main__":
    unittest.main()
