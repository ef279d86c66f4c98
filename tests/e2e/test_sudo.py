"""`sudo zelvo init` the way a user runs it: the real sudo, from an
unprivileged account the test creates (and removes). Everything user-owned
lands in that account's home and belongs to it, and no link planted in the
project or the vault steers a root write."""

import json
import os
import pwd
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (FAKE_PROGRAM, SETPRIV, SOURCE_DIR, ZELVO_BIN, fake_npm_install, make_fake_bin,  # noqa: E402
                     read_text)

FILESYSTEM_MCP = "@modelcontextprotocol/server-filesystem"
MEMORY_MCP = "@modelcontextprotocol/server-memory"
FAKE_RUNTIME = os.path.join(SOURCE_DIR, "tests", "fixtures", "fakebin", "fake-runtime")
SUDO = "/usr/bin/sudo"
USERADD = shutil.which("useradd") or "/usr/sbin/useradd"
USERDEL = shutil.which("userdel") or "/usr/sbin/userdel"


def why_not_runnable():
    if os.geteuid() != 0:
        return "os testes não rodam como root: não há como criar uma conta de teste"
    for program in (SUDO, USERADD, USERDEL, SETPRIV):
        if not os.access(program, os.X_OK):
            return "%s não existe (scripts/install-deps instala o pacote sudo)" % program
    if not os.path.isdir("/etc/sudoers.d"):
        return "/etc/sudoers.d não existe"
    return None


def skip_loudly(reason):
    message = "SKIPPED: sudo zelvo init não pôde ser testado como um usuário o roda: " + reason
    print("\n" + "!" * 78 + "\n" + message + "\n" + "!" * 78, file=sys.stderr, flush=True)
    raise unittest.SkipTest(message)


class SudoUser:
    """An unprivileged account with its home inside a temporary folder, that
    may run anything through sudo without a password."""

    def __init__(self, root):
        self.name = "zelvoe2e" + uuid.uuid4().hex[:8]
        self.home = os.path.join(root, "home-" + self.name)
        self.sudoers = os.path.join("/etc/sudoers.d", self.name)
        made = subprocess.run([USERADD, "--create-home", "--home-dir", self.home, "--shell", "/bin/sh",
                               "--user-group", self.name], capture_output=True, text=True)
        if made.returncode != 0:
            skip_loudly("useradd falhou: " + made.stderr.strip())
        entry = pwd.getpwnam(self.name)
        self.uid, self.gid = entry.pw_uid, entry.pw_gid
        handle = os.open(self.sudoers, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o440)
        with os.fdopen(handle, "w") as f:
            f.write("%s ALL=(root) NOPASSWD: ALL\n" % self.name)

    def remove(self):
        try:
            os.unlink(self.sudoers)
        except FileNotFoundError:
            pass
        subprocess.run([USERDEL, self.name], capture_output=True)

    def as_user(self):
        return [SETPRIV, "--reuid=%d" % self.uid, "--regid=%d" % self.gid, "--init-groups"]

    def run(self, args, cwd, env, through_sudo=False):
        """Runs zelvo as this account, through the real sudo when asked (which
        resets HOME to root's and keeps only what `env` names explicitly)."""
        if through_sudo:
            command = self.as_user() + [SUDO, "-n", "env"] + ["%s=%s" % item for item in env.items()] + [ZELVO_BIN]
            own_env = {"PATH": "/usr/bin:/bin", "HOME": self.home, "USER": self.name, "LANG": "C.UTF-8"}
        else:
            command = self.as_user() + [ZELVO_BIN]
            own_env = dict(env, HOME=self.home, USER=self.name)
        return subprocess.run(command + list(args), cwd=cwd, env=own_env, capture_output=True, text=True,
                              timeout=120)


class SudoInitTestCase(unittest.TestCase):
    def setUp(self):
        reason = why_not_runnable()
        if reason:
            skip_loudly(reason)
        if not ZELVO_BIN or not os.path.exists(ZELVO_BIN):
            self.fail("ZELVO_BIN does not name the built zelvo binary")
        self.root = tempfile.mkdtemp(prefix="zelvo-e2e-sudo-")
        self.addCleanup(shutil.rmtree, self.root, True)
        os.chmod(self.root, 0o755)
        self.user = SudoUser(self.root)
        self.addCleanup(self.user.remove)
        self.project = os.path.join(self.user.home, "proj")
        self.vault = os.path.join(self.user.home, "Documents", "Zelvo")
        bin_dir = make_fake_bin(os.path.join(self.root, "bin"), ("node", "npm", "claude", "codex", "obsidian"))
        npm_prefix = os.path.join(self.user.home, ".npm-global")
        fake_npm_install(npm_prefix, FILESYSTEM_MCP, MEMORY_MCP)
        self.give_to_user(npm_prefix)
        self.fake_log = os.path.join(self.root, "fake.log")
        open(self.fake_log, "w").close()
        os.chmod(self.fake_log, 0o666)
        # sudo sets HOME to root's home; a stand-in for it (root's, empty) keeps
        # a faulty build from writing into the machine's /root, and shows it.
        self.root_home = os.path.join(self.root, "root-home")
        os.mkdir(self.root_home, 0o700)
        # Otherwise only what a user's shell would have: no runtime folders.
        self.env = {"HOME": self.root_home, "PATH": bin_dir, "LANG": "C.UTF-8", "TERM": "xterm", "FAKE_LOG": self.fake_log,
                    "FAKE_NPM_PREFIX": npm_prefix, "ZELVO_GITHUB_API_URL": "http://127.0.0.1:9"}
        self.user_makes(self.project)

    # --- the user's own doings ---

    def user_makes(self, folder):
        """A folder made by the user, as their own `mkdir -p` would."""
        done = subprocess.run(self.user.as_user() + ["/bin/mkdir", "-p", folder], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)

    def give_to_user(self, root):
        for folder, _, names in os.walk(root):
            for path in [folder] + [os.path.join(folder, name) for name in names]:
                os.lchown(path, self.user.uid, self.user.gid)

    def user_writes(self, path, text, mode=0o644):
        self.user_makes(os.path.dirname(path))
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        os.chown(path, self.user.uid, self.user.gid)
        os.chmod(path, mode)

    def user_links(self, link, target):
        self.user_makes(os.path.dirname(link))
        os.symlink(target, link)
        os.lchown(link, self.user.uid, self.user.gid)

    def tearDown(self):
        self.assertEqual(os.listdir(self.root_home), [], "nada na pasta pessoal de root")

    def sudo_init(self, *flags):
        return self.user.run(["init", "--yes", "--skip-install"] + list(flags), self.project, self.env,
                             through_sudo=True)

    # --- checks ---

    def assertOwnedByUser(self, root):
        """`root` and everything below it belong to the test account."""
        strangers = []
        for folder, dirs, files in os.walk(root):
            for path in [folder] + [os.path.join(folder, name) for name in files]:
                info = os.lstat(path)
                if (info.st_uid, info.st_gid) != (self.user.uid, self.user.gid):
                    strangers.append((path, info.st_uid, info.st_gid))
        self.assertEqual(strangers, [], "arquivos que não são do usuário")

    def assertSucceeded(self, result):
        self.assertEqual(result.returncode, 0, result.stdout[-4000:] + result.stderr)


class SudoInitTest(SudoInitTestCase):
    def test_everything_lands_in_the_users_home_and_is_theirs(self):
        result = self.sudo_init()
        self.assertSucceeded(result)
        self.assertIn("Usuário atual........... %s\n" % self.user.name, result.stdout)
        self.assertIn("Instalação concluída", result.stdout)

        claude = os.path.join(self.user.home, ".claude")
        codex = os.path.join(self.user.home, ".codex")
        obsidian_json = os.path.join(self.user.home, ".config", "obsidian", "obsidian.json")
        for path in (os.path.join(self.vault, "AI", "START.md"), os.path.join(claude, "settings.json"),
                     os.path.join(claude, "hooks", "stop.sh"), os.path.join(codex, "config.toml"), obsidian_json):
            self.assertTrue(os.path.isfile(path), path)
        config = json.loads(read_text(os.path.join(self.project, ".zelvo", "config.json")))
        self.assertEqual(config["vault_path"], self.vault)
        self.assertEqual([v["path"] for v in json.loads(read_text(obsidian_json))["vaults"].values()], [self.vault])
        self.assertEqual(os.listdir(self.root_home), [], "nada na pasta pessoal de root")
        # The whole home (vault, runtimes, Obsidian, the project's .zelvo) is the user's.
        self.assertOwnedByUser(self.user.home)
        self.assertEqual(stat.S_IMODE(os.stat(os.path.join(claude, "hooks", "stop.sh")).st_mode), 0o755)
        self.assertEqual(stat.S_IMODE(os.stat(os.path.join(claude, "CLAUDE.md")).st_mode), 0o644)

        # Afterwards, as the user, without sudo.
        doctor = self.user.run(["doctor"], self.project, self.env)
        self.assertSucceeded(doctor)
        for row in ("Vault", "Claude Config", "Codex Config", "Obsidian Vault", "Zelvo Config",
                    "Filesystem MCP", "Memory MCP"):
            self.assertRegex(doctor.stdout, r"(?m)^%s\.+ OK$" % row)
        os.unlink(os.path.join(self.vault, "AI", "Index.md"))
        repair = self.user.run(["repair"], self.project, self.env)
        self.assertSucceeded(repair)
        self.assertIn("Repair complete.", repair.stdout)
        self.assertTrue(os.path.isfile(os.path.join(self.vault, "AI", "Index.md")))
        self.assertOwnedByUser(self.user.home)

    def test_programs_run_only_to_read_run_as_the_user(self):
        # Stand-ins that log who runs them and, like Codex on --version,
        # write into their own folder under HOME.
        probes = os.path.join(self.root, "probes.log")
        open(probes, "w").close()
        os.chmod(probes, 0o666)
        bin_dir = self.env["PATH"]
        for name in ("node", "claude", "codex", "npm"):
            os.unlink(os.path.join(bin_dir, name))
            with open(os.path.join(bin_dir, name), "w", encoding="utf-8") as f:
                f.write("#!/bin/sh\n"
                        "printf '%%s %%s %%s\\n' \"$(/usr/bin/id -u)\" \"$HOME\" \"%s $*\" >>%s\n"
                        "/bin/mkdir -p \"$HOME/.%s/tmp\" && /bin/touch \"$HOME/.%s/tmp/probe\"\n"
                        "[ \"$1\" = list ] && exit 0\n"
                        "echo 1.0.0\n" % (name, probes, name, name))
            os.chmod(os.path.join(bin_dir, name), 0o755)
        self.assertSucceeded(self.sudo_init())
        runs = [line.split(" ", 2) for line in read_text(probes).splitlines()]
        ran = {run[2] for run in runs}
        for probe in ("claude --version", "codex --version", "node -v",
                      "npm list -g %s --depth=0" % FILESYSTEM_MCP):
            self.assertIn(probe, ran)
        self.assertEqual([run for run in runs if run[:2] != [str(self.user.uid), self.user.home]], [])
        self.assertTrue(os.path.isfile(os.path.join(self.user.home, ".codex", "tmp", "probe")))
        self.assertOwnedByUser(self.user.home)

    def bootstrap_setting(self):
        """The user's shop project, the stand-in codex and the log of its calls."""
        code = os.path.join(self.user.home, "loja")
        self.user_writes(os.path.join(code, "src", "pedido.ts"), "export {}\n")
        runtimes = os.path.join(self.root, "runtimes")
        os.mkdir(runtimes)
        os.symlink(FAKE_RUNTIME, os.path.join(runtimes, "codex"))
        runtime_log = os.path.join(self.root, "runtime.log")
        open(runtime_log, "w").close()
        os.chmod(runtime_log, 0o666)
        return code, runtime_log, dict(self.env, PATH=runtimes + ":/usr/bin:/bin", FAKE_RUNTIME_LOG=runtime_log)

    def test_bootstrap_afterwards_runs_as_the_user_and_writes_the_users_files(self):
        self.assertSucceeded(self.sudo_init())
        code, runtime_log, env = self.bootstrap_setting()

        done = self.user.run(["bootstrap", "--non-interactive", "--project", code, "--name", "Loja", "--runtime",
                              "codex", "--generate", "arquitetura", "--yes"], self.project, env)
        self.assertSucceeded(done)
        self.assertTrue(os.path.isfile(os.path.join(self.vault, "Knowledge", "Projetos", "Loja", "Arquitetura.md")))
        self.assertEqual(len(os.listdir(os.path.join(self.project, ".zelvo", "bootstrap"))), 1)
        self.assertEqual(len(read_text(runtime_log).splitlines()), 2)
        self.assertOwnedByUser(self.user.home)

    def test_sudo_bootstrap_keeps_every_note_the_users(self):
        self.assertSucceeded(self.sudo_init())
        code, runtime_log, env = self.bootstrap_setting()
        args = ["bootstrap", "--non-interactive", "--project", code, "--name", "Loja", "--runtime", "codex",
                "--generate", "arquitetura", "--yes"]
        # A first run as the user, then one through sudo that appends to
        # every note, the timeline and the index.
        self.assertSucceeded(self.user.run(args, self.project, env))
        index = os.path.join(self.vault, "AI", "Index.md")
        os.chmod(index, 0o640)
        self.assertSucceeded(self.user.run(args, self.project, env, through_sudo=True))
        notes = os.path.join(self.vault, "Knowledge", "Projetos", "Loja")
        self.assertEqual(read_text(os.path.join(notes, "Arquitetura.md")).count("\n---\n\n"), 1)
        for path in (os.path.join(notes, "Arquitetura.md"), os.path.join(notes, "README.md"),
                     os.path.join(self.vault, "AI", "Memory", "timeline.md"), index):
            info = os.stat(path)
            self.assertEqual((info.st_uid, info.st_gid), (self.user.uid, self.user.gid), path)
        self.assertEqual(stat.S_IMODE(os.stat(index).st_mode), 0o640)
        self.assertOwnedByUser(self.vault)
        self.assertOwnedByUser(os.path.join(self.project, ".zelvo", "bootstrap"))

    def test_a_private_config_stays_the_users_and_so_does_its_backup(self):
        config_toml = os.path.join(self.user.home, ".codex", "config.toml")
        self.user_writes(config_toml, 'model = "o3"\n[tokens]\nsecret = "s3cr3t"\n', mode=0o600)
        result = self.sudo_init("--force")
        self.assertSucceeded(result)
        info = os.stat(config_toml)
        self.assertEqual((info.st_uid, info.st_gid, stat.S_IMODE(info.st_mode)),
                         (self.user.uid, self.user.gid, 0o600))
        self.assertIn(MEMORY_MCP, read_text(config_toml))
        backups = os.path.join(self.project, ".zelvo", "backups")
        self.assertEqual(stat.S_IMODE(os.stat(backups).st_mode), 0o700)
        copies = [os.path.join(folder, name) for folder, _, names in os.walk(backups) for name in names
                  if name == "config.toml"]
        self.assertEqual(len(copies), 1, copies)
        self.assertEqual(stat.S_IMODE(os.stat(copies[0]).st_mode), 0o600)
        self.assertIn("s3cr3t", read_text(copies[0]))
        self.assertOwnedByUser(self.user.home)


class PlantedLinksTest(SudoInitTestCase):
    """A cloned repository or a shared vault with links planted in it: init
    refuses, names the link, and touches nothing outside."""

    def outside_file(self, name):
        path = os.path.join(self.root, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write("de root\n")
        os.chmod(path, 0o644)
        return path

    def assertUntouched(self, path):
        info = os.stat(path)
        self.assertEqual((read_text(path), info.st_uid, stat.S_IMODE(info.st_mode)), ("de root\n", 0, 0o644))

    def assertRefused(self, result, link):
        self.assertEqual(result.returncode, 1, result.stdout[-3000:] + result.stderr)
        self.assertIn("%s é um link simbólico" % link, result.stderr)

    def test_links_in_the_project_state_folder(self):
        victim = self.outside_file("victim.json")
        cases = [
            # A link standing for a file the project writes.
            ("config.json", lambda: self.user_links(os.path.join(self.project, ".zelvo", "config.json"), victim),
             os.path.join(self.project, ".zelvo", "config.json")),
            # .zelvo itself a link to a folder elsewhere.
            (".zelvo", lambda: self.user_links(os.path.join(self.project, ".zelvo"), self.root),
             os.path.join(self.project, ".zelvo")),
        ]
        for label, plant, link in cases:
            with self.subTest(label):
                shutil.rmtree(os.path.join(self.project, ".zelvo"), ignore_errors=True)
                if os.path.islink(os.path.join(self.project, ".zelvo")):
                    os.unlink(os.path.join(self.project, ".zelvo"))
                before = sorted(os.listdir(self.root))
                plant()
                self.assertRefused(self.sudo_init(), link)
                self.assertUntouched(victim)
                self.assertEqual(sorted(os.listdir(self.root)), before)

    def test_links_in_the_vault(self):
        victim = self.outside_file("victim.md")
        dangling = os.path.join(self.root, "created-by-root.md")
        cases = [
            ("arquivo", os.path.join(self.vault, "AI", "START.md"), victim),
            ("link pendente", os.path.join(self.vault, "AI", "Index.md"), dangling),
            ("pasta", os.path.join(self.vault, "AI", "Memory"), self.root),
        ]
        for label, link, target in cases:
            with self.subTest(label):
                shutil.rmtree(self.vault, ignore_errors=True)
                self.user_links(link, target)
                result = self.sudo_init()
                self.assertRefused(result, link)
                self.assertUntouched(victim)
                self.assertFalse(os.path.lexists(dangling))
                self.assertFalse(os.path.exists(os.path.join(self.root, "errors.md")))


if __name__ == "__main__":
    unittest.main()
