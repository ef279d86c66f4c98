"""Crash safety: zelvo is killed with SIGKILL at each point where it changes
a file (tests/fixtures/fault_injector), and after every kill each file is
its content from before the run or the content an uninterrupted run writes,
whole, readable as JSON or TOML, with the user's own settings still there.
Scenarios: init rewriting a user's configuration, the cloud session saved
after a token refresh, bootstrap appending to an existing note, and a
workspace sync applying a pull and saving its state."""

import difflib
import json
import os
import re
import shutil
import stat
import sys
import tomllib
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (SAMPLE_PROJECT, SOURCE_DIR, FakeCloud, ZelvoTestCase, fake_npm_install, run_zelvo,  # noqa: E402
                     use_fake_programs, write_tree)
from kill_points import (LEFTOVER, Blanker, World, judge, run_injected, skip_unless_injectable, snapshot,  # noqa: E402
                         spread)

needs_root = unittest.skipUnless(os.geteuid() == 0, "SKIPPED LOUDLY: zelvo init exige uid efetivo 0; rode os "
                                                    "testes como root para matar o init em cada escrita")
FILESYSTEM_MCP = "@modelcontextprotocol/server-filesystem"
MEMORY_MCP = "@modelcontextprotocol/server-memory"
FAKE_RUNTIME = os.path.join(SOURCE_DIR, "tests", "fixtures", "fakebin", "fake-runtime")
PASSWORD = "senha-forte-1"
COUNTS = re.compile(r"Criados: (\d+) \| Atualizados: (\d+) \| Baixados: (\d+) \| Conflitos: (\d+)")


def token_values(*keys):
    """Blanks the values of JSON string members (tokens, times)."""
    return [(re.compile(r'("%s": )"[^"]*"' % key), r'\1"<valor>"') for key in keys]


class CrashSafetyTest(ZelvoTestCase):
    """One scenario: the world (the temporary home's whole tree) is frozen,
    run twice uninterrupted for reference, then once per kill point."""

    # Relative paths (prefixes) below the world left out of every comparison:
    # logs and the fakes' own records.
    IGNORED = ()
    # (compiled pattern, replacement): what differs between two whole runs.
    VOLATILE = ()

    def setUp(self):
        super().setUp()
        skip_unless_injectable()
        self.root = os.path.realpath(self.home.root)
        self.world = World(self.root)
        self.addCleanup(self.world.cleanup)
        self.blanker = Blanker(self.VOLATILE)

    # --- what a scenario defines ---

    def command(self):
        """The arguments of the command under test."""
        raise NotImplementedError

    def before_each_run(self):
        """What each run needs beyond the frozen world (a fresh login)."""

    def user_content_faults(self, files):
        """What of the user's own content is missing from the files (relative
        path -> bytes): a list of texts."""
        return []

    def faults_after_kill(self, before, after):
        """Further checks after a kill (the next run's view): a list of texts."""
        return []

    def progress_faults(self, path, now, new):
        """For a file saved at each step of the run: what is wrong with an
        earlier save `now` against the last one `new` (blanked texts); None
        for every other file."""
        return None

    # --- the runs ---

    def files(self):
        return snapshot(self.root, self.IGNORED)

    def run_once(self, kill_at=None):
        self.world.restore()
        self.before_each_run()
        before = self.files()
        run = run_injected(self.command(), self.home.env, self.home.project, self.root, kill_at)
        return run, before, self.files()

    def kill_everywhere(self, scenario):
        """Freezes the world, runs the reference twice and kills a run at each
        counted point; fails listing every fault found."""
        self.world.freeze()
        first, old, reference = self.run_once()
        self.assertEqual(first.done.returncode, 0, first.done.stdout[-3000:] + first.done.stderr)
        self.assertGreater(first.total, 0, "nenhuma escrita contada: o injetor não viu o comando")
        second, _, again = self.run_once()
        self.assertEqual(second.done.returncode, 0, second.done.stderr)
        self.assertEqualAfterBlanking(reference, again, old)
        self.assertEqual(self.user_content_faults(reference), [])

        points = spread(first.total)
        faults = []
        leftovers = not_reached = 0
        for number in points:
            run, before, after = self.run_once(number)
            if run.killed_at is None:
                not_reached += 1
            where = run.call(number) if run.killed_at else "não alcançado"
            found, left = judge(before, after, reference, self.blanker, self.progress_faults)
            leftovers += len(left)
            found += self.user_content_faults(after)
            found += self.faults_after_kill(before, after)
            faults += ["morto na chamada %d (%s): %s" % (number, where, fault) for fault in found]
        print("\n[%s] %d pontos de morte de %d escritas contadas (%s); %d não alcançados; %d arquivos temporários "
              "deixados" % (scenario, len(points), first.total, "todos" if len(points) == first.total else "amostra",
                            not_reached, leftovers), flush=True)
        self.assertEqual(faults, [], "\n".join(faults[:30]))
        return points

    def assertEqualAfterBlanking(self, reference, again, old):
        first, second = self.blanker.files(reference, old), self.blanker.files(again, old)
        differing = sorted(path for path in set(first) | set(second) if first.get(path) != second.get(path))
        if differing:
            shown = difflib.unified_diff((first.get(differing[0]) or "").splitlines(),
                                         (second.get(differing[0]) or "").splitlines(), lineterm="")
            self.fail("duas execuções completas diferem além do que VOLATILE apaga: %s\n%s" % (
                differing, "\n".join(list(shown)[:40])))

    def read_json(self, files, relative):
        return json.loads(files[relative].decode("utf-8"))


@needs_root
class InitCrashSafety(CrashSafetyTest):
    """init --force over a project initialised before, whose user has since
    put their own settings in Codex CLI's and Claude Code's files."""

    IGNORED = ("fake.log", "project/.zelvo/logs")
    VOLATILE = [(re.compile(r'"ts": \d+'), '"ts": <ms>')] + token_values("created_at", "updated_at")
    USER_TOML = '# minhas configurações\nmodel = "o3"\n\n[mcp_servers.meu]\ncommand = "meu-servidor"\n'
    USER_HOOK = {"matcher": "Bash", "hooks": [{"type": "command", "command": "audit"}]}
    USER_MCP = json.dumps({"mcpServers": {"meu": {"command": "meu-servidor"}}}, indent=2)

    def setUp(self):
        super().setUp()
        use_fake_programs(self.home, ("node", "npm", "claude", "codex", "obsidian"))
        fake_npm_install(os.path.join(self.home.home, ".npm-global"), FILESYSTEM_MCP, MEMORY_MCP)
        done = self.zelvo(*self.command()[:-1])
        self.assertEqual(done.returncode, 0, done.stdout[-3000:] + done.stderr)
        home = self.home.home
        self.put(os.path.join(home, ".codex", "config.toml"), self.USER_TOML)
        self.put(os.path.join(home, ".claude", "settings.json"),
                 json.dumps({"model": "opus", "hooks": {"PreToolUse": [self.USER_HOOK]}}, indent=2))
        self.put(os.path.join(home, ".claude", "mcp.json"), self.USER_MCP)
        self.put(os.path.join(home, ".claude.json"), json.dumps({"userID": "u-123", "projects": {"/x": {}}}))
        self.put(os.path.join(home, ".config", "obsidian", "obsidian.json"),
                 json.dumps({"vaults": {"abc123": {"path": "/meu/vault", "ts": 1}}}))

    def put(self, path, text):
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)

    def command(self):
        return ("init", "--yes", "--skip-install", "--force")

    def user_content_faults(self, files):
        faults = []
        config = files["home/.codex/config.toml"].decode("utf-8")
        parsed = tomllib.loads(config)
        if not config.startswith(self.USER_TOML) or parsed.get("mcp_servers", {}).get("meu") != {
                "command": "meu-servidor"}:
            faults.append("config.toml perdeu o conteúdo do usuário")
        settings = self.read_json(files, "home/.claude/settings.json")
        if settings.get("model") != "opus" or self.USER_HOOK not in settings.get("hooks", {}).get("PreToolUse", []):
            faults.append("settings.json perdeu o hook do usuário")
        claude = self.read_json(files, "home/.claude.json")
        if claude.get("userID") != "u-123" or "/x" not in claude.get("projects", {}):
            faults.append(".claude.json perdeu os membros do Claude Code")
        vaults = self.read_json(files, "home/.config/obsidian/obsidian.json")["vaults"]
        if vaults.get("abc123") != {"path": "/meu/vault", "ts": 1}:
            faults.append("obsidian.json perdeu o cofre do usuário")
        # A forced run starts mcp.json over; the user's file must then be
        # whole in the backups.
        if "meu" not in self.read_json(files, "home/.claude/mcp.json")["mcpServers"]:
            backups = [content for path, content in files.items()
                       if path.startswith("project/.zelvo/backups/") and path.endswith("/home/.claude/mcp.json")]
            if self.USER_MCP.encode() not in backups:
                faults.append("mcp.json do usuário substituído sem cópia inteira em .zelvo/backups")
        if "files" not in self.read_json(files, "project/.zelvo/manifest.json"):
            faults.append("manifest.json sem a lista de arquivos")
        return faults

    def test_every_file_is_old_or_new_whole(self):
        self.kill_everywhere("init")


class SessionCrashSafety(CrashSafetyTest):
    """`zelvo account` refreshing expired tokens and saving the session."""

    IGNORED = ()
    VOLATILE = token_values("access_token", "refresh_token", "updated_at")

    def setUp(self):
        super().setUp()
        self.cloud = FakeCloud()
        self.addCleanup(self.cloud.stop)
        self.home.env["ZELVO_CLOUD_API_URL"] = self.cloud.origin
        status, _ = self.cloud.api("POST", "/auth/register",
                                   {"name": "Ana Souza", "email": "ana@zelvo.dev", "password": PASSWORD})
        self.assertEqual(status, 201)
        self.session = os.path.relpath(self.home.env["ZELVO_CLOUD_SESSION_FILE"], self.home.root)

    def before_each_run(self):
        done = self.zelvo("login", "--email", "ana@zelvo.dev", "--password", PASSWORD)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.cloud.expire_access_tokens()

    def command(self):
        return ("account",)

    def user_content_faults(self, files):
        session = self.read_json(files, self.session)
        if session.get("user", {}).get("email") != "ana@zelvo.dev" or not session.get("refresh_token"):
            return ["a sessão perdeu o usuário ou o refresh token"]
        mode = stat.S_IMODE(os.stat(os.path.join(self.root, self.session)).st_mode)
        return [] if mode == 0o600 else ["a sessão ficou com modo %o" % mode]

    def faults_after_kill(self, before, after):
        # The next command reads the file as a session (connected or not),
        # never as a damaged one. A kill after the service rotated the
        # refresh token but before the save leaves the old, refused token:
        # the next command asks for a new login, and no file is damaged.
        done = self.zelvo("account")
        if done.returncode != 0 or "inválida" in done.stdout + done.stderr:
            return ["o comando seguinte não leu a sessão: %s" % (done.stdout[-300:] + done.stderr)]
        return []

    def test_the_session_file_is_old_or_new_whole(self):
        self.kill_everywhere("sessão")


class BootstrapCrashSafety(CrashSafetyTest):
    """A bootstrap run appending to notes already in the vault, one of which
    the user has added to."""

    IGNORED = ("runtime.log",)
    VOLATILE = [(re.compile(r"\d{8}-\d{6}"), "<id>"), (re.compile(r"\d{4}-\d\d-\d\d( \d\d:\d\d)?"), "<data>"),
                (re.compile(r'"elapsed": "[^"]*"'), '"elapsed": "<duração>"'),
                (re.compile(r"Tempo total: \d+:\d\d"), "Tempo total: <duração>")]
    NOTE = "Knowledge/Projetos/Loja/Arquitetura.md"
    USER_TEXT = "\n## Minhas anotações\n\nA fila de pedidos é nossa, não mexer.\n"

    def setUp(self):
        super().setUp()
        folder = self.home.path("bin")
        os.makedirs(folder)
        for name in ("claude", "codex"):
            os.symlink(FAKE_RUNTIME, os.path.join(folder, name))
        self.vault = self.home.path("vault")
        self.code = self.home.path("loja")
        write_tree(self.code, SAMPLE_PROJECT)
        os.makedirs(os.path.join(self.home.project, ".zelvo"))
        os.makedirs(self.vault)
        with open(os.path.join(self.home.project, ".zelvo", "config.json"), "w") as f:
            json.dump({"vault_path": self.vault}, f)
        self.home.env.update({"PATH": folder + ":/usr/bin:/bin", "FAKE_RUNTIME_LOG": self.home.path("runtime.log")})
        done = self.zelvo(*self.command())
        self.assertEqual(done.returncode, 0, done.stderr)
        # Session records are named by the second they start in: a run in the
        # same second as this one would take over its record.
        shutil.rmtree(os.path.join(self.home.project, ".zelvo", "bootstrap"))
        with open(os.path.join(self.vault, self.NOTE), "a", encoding="utf-8") as f:
            f.write(self.USER_TEXT)

    def command(self):
        return ("bootstrap", "--non-interactive", "--project", self.code, "--name", "Loja", "--runtime", "codex",
                "--generate", "arquitetura", "--yes")

    def progress_faults(self, path, now, new):
        # The session record is saved after every document: an earlier save
        # lists a beginning of the final list of files and phases.
        if not path.startswith("project/.zelvo/bootstrap/session-"):
            return None
        now, new = json.loads(now), json.loads(new)
        faults = []
        for key in ("files", "completed_phases"):
            done = now.get(key) or []
            if done != (new.get(key) or [])[:len(done)]:
                faults.append("%s de uma gravação intermediária não é o começo da lista final: %r" % (key, done))
        if (now.get("id"), now.get("project_name")) != (new.get("id"), new.get("project_name")):
            faults.append("gravação intermediária de outra sessão")
        return faults

    def user_content_faults(self, files):
        note = files[os.path.join("vault", self.NOTE)].decode("utf-8")
        return [] if self.USER_TEXT in note else ["a nota perdeu o texto do usuário"]

    def faults_after_kill(self, before, after):
        # The next run removes what the killed one left in the folders it
        # writes: the notes' folders and the session records.
        left = [path for path in after if path not in before and LEFTOVER.search(path)]
        if not left:
            return []
        rerun = self.zelvo(*self.command())
        if rerun.returncode != 0:
            return ["a execução seguinte falhou: %s" % rerun.stderr.strip()]
        remaining = [path for path in left if os.path.lexists(os.path.join(self.root, path))]
        return ["%s ficou após a execução seguinte" % path for path in remaining]

    def test_every_note_is_old_or_new_whole(self):
        self.kill_everywhere("bootstrap")


class WorkspaceCrashSafety(CrashSafetyTest):
    """A workspace sync pulling a teammate's changes (one note changed, one
    new in a new folder) and saving its state."""

    IGNORED = ()
    VOLATILE = token_values("lastSyncAt", "updatedAt", "syncedAt")
    TEAMMATE = {"AI/Context/stack.md": "C++23 e CMake\n" * 50, "Projetos/Loja/README.md": "# Loja\n\nDo colega.\n"}

    def setUp(self):
        super().setUp()
        self.cloud = FakeCloud()
        self.addCleanup(self.cloud.stop)
        self.home.env["ZELVO_CLOUD_API_URL"] = self.cloud.origin
        self.vault = self.home.path("vault")
        self.zelvo_ok("register", "--name", "Ana Souza", "--email", "ana@zelvo.dev", "--password", PASSWORD)
        created = self.zelvo_ok("workspace", "create", "--name", "Time Núcleo", "--slug", "nucleo")
        self.workspace_id = re.search(r"id:(ws_\d+)", created.stdout).group(1)
        for relative, text in (("Index.md", "# Índice\n"), ("AI/Context/stack.md", "C++23\n"),
                               ("minhas-notas.md", "Só minhas.\n")):
            path = os.path.join(self.vault, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        self.zelvo_ok(*self.command())
        for relative, text in self.TEAMMATE.items():
            self.cloud.teammate_write(self.workspace_id, relative, text)

    def zelvo_ok(self, *args):
        done = self.zelvo(*args)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        return done

    def command(self):
        return ("workspace", "sync", "--workspace", self.workspace_id, "--vault", self.vault)

    def user_content_faults(self, files):
        mine = files.get("vault/minhas-notas.md")
        return [] if mine == "Só minhas.\n".encode() else ["a nota local do usuário mudou"]

    def faults_after_kill(self, before, after):
        # The next sync completes the pull and sends nothing: neither what
        # the kill left half-written nor the teammate's files back as if
        # they were local changes. (Nothing sent keeps the service as it was
        # for the next kill.)
        done = run_zelvo(self.command(), home=self.home)
        if done.returncode != 0:
            return ["a sincronização seguinte falhou: %s" % done.stderr[-300:]]
        created, updated, _, conflicts = (int(n) for n in COUNTS.search(done.stdout).groups()[:4])
        faults = ["a sincronização seguinte: %s" % line
                  for line in re.findall(r"- \[(?:created|updated|conflict)\] .*", done.stdout)]
        if (created, updated, conflicts) != (0, 0, 0) and not faults:
            faults.append("a sincronização seguinte criou %d, atualizou %d e viu %d conflitos" % (
                created, updated, conflicts))
        for relative, text in self.TEAMMATE.items():
            with open(os.path.join(self.vault, relative), encoding="utf-8") as f:
                if f.read() != text:
                    faults.append("%s não tem a versão do colega após a sincronização seguinte" % relative)
        # What the killed run left half-written is swept by the next one.
        for parent, _, names in os.walk(self.vault):
            faults += ["arquivo temporário deixado após a sincronização seguinte: %s" % os.path.join(parent, name)
                       for name in names if ".zelvo-" in name and name.startswith(".")]
        return faults

    def test_pulled_files_and_state_are_old_or_new_whole(self):
        self.kill_everywhere("workspace")


if __name__ == "__main__":
    unittest.main()
