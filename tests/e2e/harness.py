"""Shared helpers for the end-to-end tests: the built binary, temporary homes,
fixtures started on loopback and a real terminal (tmux)."""

import os
import shutil
import subprocess
import tempfile
import unittest

ZELVO_BIN = os.environ.get("ZELVO_BIN", "")
BUILD_DIR = os.environ.get("ZELVO_BUILD_DIR", "")
SOURCE_DIR = os.environ.get("ZELVO_SOURCE_DIR", os.path.dirname(os.path.dirname(os.path.dirname(__file__))))


class TempHome:
    """A temporary HOME with every folder zelvo touches pointed inside it."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="zelvo-e2e-")
        self.home = os.path.join(self.root, "home")
        self.project = os.path.join(self.root, "project")
        for folder in (self.home, self.project):
            os.makedirs(folder)
        self.env = {
            "HOME": self.home,
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "LANG": "C.UTF-8",
            "TERM": "xterm-256color",
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "ZELVO_CLAUDE_HOME": os.path.join(self.home, ".claude"),
            "CODEX_HOME": os.path.join(self.home, ".codex"),
            "ZELVO_OBSIDIAN_CONFIG_DIR": os.path.join(self.home, ".config", "obsidian"),
            "ZELVO_CLOUD_SESSION_FILE": os.path.join(self.home, ".zelvo", "session.json"),
        }
        # The sanitizer build's settings (make test-sanitize) reach the binary,
        # so that a report aborts it instead of passing for an ordinary failure.
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                self.env[name] = os.environ[name]

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def cleanup(self):
        shutil.rmtree(self.root, ignore_errors=True)


# What sudo leaves behind: zelvo would work for that account instead of the
# test's temporary home when the tests themselves run under sudo.
SUDO_VARIABLES = ("SUDO_USER", "SUDO_UID", "SUDO_GID", "SUDO_COMMAND")


def outside_environment():
    """This process's environment without what sudo left in it."""
    return {key: value for key, value in os.environ.items() if key not in SUDO_VARIABLES}


def run_zelvo(args, home=None, cwd=None, env=None, input=None, timeout=60):
    """Runs the built binary and returns the completed process (text mode)."""
    full_env = dict(home.env) if home else outside_environment()
    if env:
        full_env.update(env)
    return subprocess.run(
        [ZELVO_BIN] + list(args),
        cwd=cwd or (home.project if home else None),
        env=full_env,
        input=input,
        capture_output=True,
        text=True,
        timeout=timeout,
    )


def stop_process(proc):
    """Ends a fixture started with a stdout pipe: terminate, then kill."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    proc.stdout.close()


class ZelvoTestCase(unittest.TestCase):
    """A test case with a fresh temporary home per test."""

    def setUp(self):
        if not ZELVO_BIN or not os.path.exists(ZELVO_BIN):
            self.fail("ZELVO_BIN does not name the built zelvo binary")
        self.home = TempHome()
        self.addCleanup(self.home.cleanup)

    def zelvo(self, *args, **kwargs):
        return run_zelvo(args, home=self.home, **kwargs)


# --- A real terminal: tmux on a private server per test ---------------------

import re
import shlex
import time
import uuid

_EXIT_MARK = "[fim do comando: %d]"
_EXIT_RE = re.compile(r"\[fim do comando: (-?\d+)\]")


class Tmux:
    """One tmux server (private socket) running one command in one pane."""

    def __init__(self, socket, config):
        self.socket = socket
        self.config = config
        self.target = "zelvo"

    def tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-L", self.socket] + list(args),
                              capture_output=True, text=True, timeout=10, check=check)


def tmux_available():
    return shutil.which("tmux") is not None


def tmux_start(cmd, env=None, width=100, height=30):
    """Starts `cmd` (a list of arguments or a shell command line) in a fresh
    terminal of the given size. When it ends, the shell prints its exit status
    on the screen (see tmux_wait_exit) and the pane stays as it was: tmux's own
    "remain-on-exit" scrolls the screen, losing its top line."""
    socket = "zelvo-e2e-%d-%s" % (os.getpid(), uuid.uuid4().hex[:8])
    handle, config = tempfile.mkstemp(prefix="zelvo-tmux-", suffix=".conf")
    with os.fdopen(handle, "w") as conf:
        conf.write("set -g status off\n")
    full_env = outside_environment()
    full_env.pop("TMUX", None)
    full_env.setdefault("LANG", "C.UTF-8")
    if env:
        full_env.update(env)
    command = cmd if isinstance(cmd, str) else shlex.join(cmd)
    wrapped = "%s\nprintf '\\n%s\\n' \"$?\"; exec sleep 3600" % (command, _EXIT_MARK)
    t = Tmux(socket, config)
    subprocess.run(["tmux", "-L", socket, "-f", config, "new-session", "-d", "-s", t.target,
                    "-x", str(width), "-y", str(height), wrapped],
                   env=full_env, capture_output=True, text=True, timeout=10, check=True)
    return t


def tmux_send(t, *keys, literal=False):
    """Sends tmux key names ("Enter", "Up", "Space", "C-c", "BSpace") or, with
    literal=True, the exact text."""
    args = ["send-keys", "-t", t.target] + (["-l"] if literal else []) + list(keys)
    t.tmux(*args)


def tmux_capture(t):
    """The visible screen as plain text (no colours)."""
    return t.tmux("capture-pane", "-p", "-t", t.target).stdout


def tmux_wait_for(t, text, timeout=10.0):
    """Polls the screen until `text` appears; returns the screen. Fails with
    the last screen when the time runs out."""
    deadline = time.monotonic() + timeout
    screen = ""
    while time.monotonic() < deadline:
        screen = tmux_capture(t)
        if text in screen:
            return screen
        time.sleep(0.05)
    raise AssertionError("texto %r não apareceu em %.0fs; tela:\n%s" % (text, timeout, screen))


def tmux_wait_exit(t, timeout=10.0):
    """Waits for the command started by tmux_start to end; its exit status."""
    deadline = time.monotonic() + timeout
    screen = ""
    while time.monotonic() < deadline:
        screen = tmux_capture(t)
        found = _EXIT_RE.search(screen)
        if found:
            return int(found.group(1))
        time.sleep(0.05)
    raise AssertionError("o comando não terminou em %.0fs; tela:\n%s" % (timeout, screen))


def tmux_kill(t):
    """Stops the private server and everything running in it."""
    t.tmux("kill-server", check=False)
    try:
        os.unlink(t.config)
    except OSError:
        pass


# --- Fake outside programs and the fake release service ---------------------

import json
import stat
import urllib.parse
import urllib.request

FAKE_PROGRAM = os.path.join(SOURCE_DIR, "tests", "fixtures", "fakebin", "fake-program")
FAKE_PROGRAM_NAMES = ("apt-get", "dnf", "yum", "pacman", "snap", "sudo", "npm", "node", "claude", "codex",
                      "obsidian")
FAKE_RELEASE_BIN = os.path.join(BUILD_DIR, "tests", "fixtures", "fake_release") if BUILD_DIR else ""


def make_fake_bin(folder, programs):
    """A folder of links to the fake program, one per name; the folder."""
    os.makedirs(folder, exist_ok=True)
    for name in programs:
        link = os.path.join(folder, name)
        if not os.path.lexists(link):
            os.symlink(FAKE_PROGRAM, link)
    return folder


def fake_calls(log_path):
    """The calls the fake programs logged, as "name arg arg ..." texts (the
    working folder dropped), in order. No log yet means no calls."""
    try:
        with open(log_path, encoding="utf-8") as f:
            return [line.rstrip("\n").split("\t", 1)[0] for line in f if line.strip()]
    except FileNotFoundError:
        return []


def fake_npm_install(prefix, *packages):
    """Puts packages where the fake npm looks for them (`npm list -g` then
    finds them), as if they had been installed earlier."""
    for package in packages:
        folder = os.path.join(prefix, "lib", "node_modules", package)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "package.json"), "w", encoding="utf-8") as f:
            json.dump({"name": package, "version": "1.0.0"}, f)


class FakeRelease:
    """The fake release service (tests/fixtures/fake_release) on loopback;
    `url` is the value for ZELVO_GITHUB_API_URL."""

    def __init__(self, mode="ok"):
        if not FAKE_RELEASE_BIN or not os.access(FAKE_RELEASE_BIN, os.X_OK):
            raise AssertionError("fake_release não encontrado em ZELVO_BUILD_DIR (%r)" % FAKE_RELEASE_BIN)
        self.proc = subprocess.Popen([FAKE_RELEASE_BIN, "--mode", mode], stdout=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline().strip()
        if not line.isdigit():
            self.proc.kill()
            raise AssertionError("fake_release não informou a porta: %r" % line)
        self.url = "http://127.0.0.1:%s" % line

    def set_mode(self, mode):
        request = urllib.request.Request(self.url + "/control/mode", data=mode.encode(), method="POST")
        urllib.request.urlopen(request, timeout=5).read()

    def requests(self):
        """The paths asked so far, with their user agents."""
        with urllib.request.urlopen(self.url + "/control/requests", timeout=5) as answer:
            return json.loads(answer.read())

    def stop(self):
        stop_process(self.proc)


# --- Running with fewer rights ------------------------------------------------

# Absolute, because the runs' own PATH may hold nothing but fake programs.
SETPRIV = shutil.which("setpriv") or "/usr/bin/setpriv"
NOBODY = [SETPRIV, "--reuid=65534", "--regid=65534", "--clear-groups"]
# Still user 0 (elevated for zelvo), but without the capabilities that let
# root write into folders whose permissions forbid it.
ROOT_WITHOUT_OVERRIDE = [SETPRIV, "--inh-caps=-dac_override,-dac_read_search",
                         "--bounding-set=-dac_override,-dac_read_search"]


def can_drop_privileges():
    """Whether this process may run programs as another user (it is root and
    setpriv exists)."""
    return os.geteuid() == 0 and os.access(SETPRIV, os.X_OK)


def open_to_everyone(root):
    """Makes a temporary tree readable and writable by any user, so a run as
    an unprivileged user can work in it."""
    for folder, dirs, files in os.walk(root):
        os.chmod(folder, 0o777)
        for name in files:
            path = os.path.join(folder, name)
            if not os.path.islink(path):
                os.chmod(path, os.stat(path).st_mode | stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH |
                         stat.S_IWUSR | stat.S_IWGRP | stat.S_IWOTH)


def run_zelvo_wrapped(wrapper, args, home=None, cwd=None, env=None, input=None, timeout=60):
    """Like run_zelvo, with the binary started through `wrapper` (for example
    NOBODY)."""
    full_env = dict(home.env) if home else outside_environment()
    if env:
        full_env.update(env)
    return subprocess.run(
        list(wrapper) + [ZELVO_BIN] + list(args),
        cwd=cwd or (home.project if home else None),
        env=full_env,
        input=input,
        capture_output=True,
        text=True,
        timeout=timeout,
    )


def init_logs(project):
    """The init log files of a project, oldest first: by their time stamp,
    then by the counter that names a second run in the same second
    (init-<stamp>.log, init-<stamp>-2.log, ...)."""
    folder = os.path.join(project, ".zelvo", "logs")
    if not os.path.isdir(folder):
        return []

    def order(name):
        found = re.match(r"^init-(\d{4}(?:-\d\d){5})(?:-(\d+))?\.log$", name)
        return (found.group(1), int(found.group(2) or 1)) if found else (name, 0)

    return [os.path.join(folder, name) for name in sorted(os.listdir(folder), key=order)]


def read_text(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def use_fake_programs(home, programs):
    """Points a TempHome's PATH at nothing but a folder of fake programs
    (<root>/bin): the package managers put node and npm there, npm installs
    under <home>/.npm-global, the calls are logged in <root>/fake.log, and
    the release service is a closed loopback port unless a test sets one.
    Returns the folder."""
    folder = make_fake_bin(home.path("bin"), programs)
    home.env.update({
        "PATH": folder,
        "FAKE_LOG": home.path("fake.log"),
        "FAKE_PM_BIN_DIR": folder,
        "ZELVO_GITHUB_API_URL": "http://127.0.0.1:9",
    })
    return folder


def tmux_start_zelvo(home, args, cwd=None, width=120, height=60):
    """Runs the built binary in a fresh terminal, in the project folder (or
    `cwd`) with the TempHome's environment. The home's PATH (perhaps nothing
    but fake programs) is given to zelvo alone, so tmux and the shell around
    it still find their own programs."""
    env = dict(home.env)
    zelvo_path = env.pop("PATH", "")
    env["PATH"] = os.environ.get("PATH", "/usr/bin:/bin")
    command = "cd %s && PATH=%s %s" % (shlex.quote(cwd or home.project), shlex.quote(zelvo_path),
                                       shlex.join([ZELVO_BIN] + list(args)))
    return tmux_start(command, env=env, width=width, height=height)


# --- Real programs from the npm registry --------------------------------------

import fcntl
import sys

NPM_PEERS_DIR = os.path.join(BUILD_DIR, "npm-peers") if BUILD_DIR else ""


def npm_peer(package, command, timeout=600):
    """The path of `command` from the npm package `package`, installed once
    under <build>/npm-peers and reused by later runs. When npm or the
    registry cannot be had, the calling test is skipped with the reason,
    said loudly on standard error."""
    binary = os.path.join(NPM_PEERS_DIR, "node_modules", ".bin", command)
    _npm_install(package, binary, os.X_OK, timeout)
    return binary


def npm_peer_modules(package, timeout=600):
    """The node_modules folder (for NODE_PATH) holding the npm library
    `package`, a package without a command, installed as npm_peer does."""
    modules = os.path.join(NPM_PEERS_DIR, "node_modules")
    _npm_install(package, os.path.join(modules, package, "package.json"), os.R_OK, timeout)
    return modules


def _npm_install(package, ready_path, ready_access, timeout):
    """Installs `package` under <build>/npm-peers unless `ready_path` is
    already there with the given access."""
    if not NPM_PEERS_DIR:
        raise unittest.SkipTest("ZELVO_BUILD_DIR is not set: no place to install " + package)
    os.makedirs(NPM_PEERS_DIR, exist_ok=True)
    # Tests running at the same time install one at a time into one folder.
    with open(os.path.join(NPM_PEERS_DIR, ".lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if os.access(ready_path, ready_access):
            return
        npm = shutil.which("npm")
        if npm is None:
            _skip_loudly(package, "npm is not installed")
        try:
            done = subprocess.run([npm, "install", "--prefix", NPM_PEERS_DIR, "--no-audit", "--no-fund", package],
                                  capture_output=True, text=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            _skip_loudly(package, "npm install took longer than %d s" % timeout)
        if done.returncode != 0 or not os.access(ready_path, ready_access):
            _skip_loudly(package, "npm install failed (exit %d): %s" % (
                done.returncode, (done.stderr or done.stdout).strip()[-2000:]))


def _skip_loudly(package, reason):
    message = "SKIPPED: the real %s could not be installed from the npm registry: %s" % (package, reason)
    print("\n" + "!" * 78 + "\n" + message + "\n" + "!" * 78, file=sys.stderr, flush=True)
    raise unittest.SkipTest(message)


PROVISION_DRIVER = os.path.join(BUILD_DIR, "tests", "fixtures", "provision_driver") if BUILD_DIR else ""


def run_provision(home, *args, env=None, timeout=120):
    """Runs the provisioning driver (vault, Obsidian, Claude Code, Codex CLI
    and MCP configuration) in a TempHome; the completed process."""
    full_env = dict(home.env)
    if env:
        full_env.update(env)
    return subprocess.run([PROVISION_DRIVER, "--project", home.project] + list(args), cwd=home.project,
                          env=full_env, capture_output=True, text=True, timeout=timeout)


# --- The fake Zelvo Cloud service ---------------------------------------------

FAKE_CLOUD_BIN = os.path.join(BUILD_DIR, "tests", "fixtures", "fake_cloud") if BUILD_DIR else ""


class FakeCloud:
    """The fake cloud service (tests/fixtures/fake_cloud) on loopback, with
    real accounts and tokens; `api_url` is the value for ZELVO_CLOUD_API_URL
    or --api-url."""

    def __init__(self):
        if not FAKE_CLOUD_BIN or not os.access(FAKE_CLOUD_BIN, os.X_OK):
            raise AssertionError("fake_cloud não encontrado em ZELVO_BUILD_DIR (%r)" % FAKE_CLOUD_BIN)
        self.proc = subprocess.Popen([FAKE_CLOUD_BIN], stdout=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline().strip()
        if not line.isdigit():
            self.proc.kill()
            raise AssertionError("fake_cloud não informou a porta: %r" % line)
        self.origin = "http://127.0.0.1:%s" % line
        self.api_url = self.origin + "/api/v1"

    def _call(self, method, path, body=None, token=None):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(self.origin + path, data=data, method=method)
        request.add_header("Content-Type", "application/json")
        if token:
            request.add_header("Authorization", "Bearer " + token)
        try:
            with urllib.request.urlopen(request, timeout=10) as answer:
                return answer.status, json.loads(answer.read() or b"null")
        except urllib.error.HTTPError as error:
            return error.code, json.loads(error.read() or b"null")

    def expire_access_tokens(self):
        self._call("POST", "/__control/expire-access-tokens", {})

    def add_fault(self, **fault):
        """path, method, times, status, body, contentType, delayMs, truncate."""
        self._call("POST", "/__control/faults", fault)

    def state(self):
        return self._call("GET", "/__control/state")[1]

    def requests(self):
        return self._call("GET", "/__control/requests")[1]

    def api(self, method, path, body=None, token=None):
        """A direct API call: (status, decoded answer)."""
        return self._call(method, "/api/v1" + path, body, token)

    def teammate_write(self, workspace_id, path, content, **extra):
        """A teammate's write of one file (any path, as given): the new
        workspace revision. `extra`: hash, authorId."""
        body = dict(extra, path=path, content=content)
        status, answer = self._call("POST", "/__control/workspaces/%s/files" % urllib.parse.quote(workspace_id, safe=""),
                                    body)
        if status != 200:
            raise AssertionError("escrita de colega recusada: %s %r" % (status, answer))
        return answer["revision"]

    def bulk_files(self, workspace_id, count, size, prefix="nota-"):
        """`count` teammate notes of `size` bytes each, made by the service:
        the new workspace revision."""
        status, answer = self._call("POST", "/__control/workspaces/%s/bulk-files" % urllib.parse.quote(
            workspace_id, safe=""), dict(count=count, size=size, prefix=prefix))
        if status != 200:
            raise AssertionError("notas em massa recusadas: %s %r" % (status, answer))
        return answer["revision"]

    def set_revision_model(self, per_file):
        """False: one revision per push (the default); True: one per stored file."""
        status, answer = self._call("POST", "/__control/revision-model", dict(perFile=per_file))
        if status != 200:
            raise AssertionError("modelo de revisão recusado: %s %r" % (status, answer))

    def stop(self):
        stop_process(self.proc)


def closed_port():
    """A loopback port where nothing listens."""
    import socket
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


# The small shop project the bootstrap tests analyse.
SAMPLE_PROJECT = {"package.json": "{}", "src/services/pedido.ts": "x", "README.md": "# Loja"}


def plant_git_hook(vault):
    """The vault's own git hook, which a runtime's answer must never touch:
    its path, after the test wrote "exit 0" into it."""
    hook = os.path.join(vault, ".git", "hooks", "post-commit")
    os.makedirs(os.path.dirname(hook))
    with open(hook, "w") as f:
        f.write("#!/bin/sh\nexit 0\n")
    os.chmod(hook, 0o755)
    return hook


def write_tree(root, files):
    """Writes `files` (relative path -> text) below `root`, making folders."""
    for relative, text in files.items():
        path = os.path.join(root, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)


def files_containing(root, secret):
    """Every file under `root` whose bytes contain `secret`."""
    needle = secret.encode()
    found = []
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            try:
                with open(path, "rb") as f:
                    if needle in f.read():
                        found.append(path)
            except OSError:
                pass
    return found


class FakeProgramsTestCase(ZelvoTestCase):
    """A temporary home whose PATH holds only the fake programs of PROGRAMS,
    with the places zelvo writes to named once."""

    PROGRAMS = ()

    def setUp(self):
        super().setUp()
        self.bin = use_fake_programs(self.home, self.PROGRAMS)
        self.vault = os.path.join(self.home.home, "Documents", "Zelvo")
        self.npm_prefix = os.path.join(self.home.home, ".npm-global")
        self.claude_home = self.home.env["ZELVO_CLAUDE_HOME"]
        self.codex_home = self.home.env["CODEX_HOME"]
        self.obsidian_json = os.path.join(self.home.env["ZELVO_OBSIDIAN_CONFIG_DIR"], "obsidian.json")
        self.appimage = os.path.join(self.home.home, ".local", "bin", "obsidian.AppImage")
        self.config = os.path.join(self.home.project, ".zelvo", "config.json")


# --- The real AI runtimes against the stand-in model service -------------------

MODEL_STANDIN = os.path.join(SOURCE_DIR, "tests", "fixtures", "model_standin", "model_standin.py")
CLAUDE_CODE_PACKAGE = "@anthropic-ai/claude-code"
CODEX_CLI_PACKAGE = "@openai/codex"
STANDIN_KEY_VARIABLE = "ZELVO_STANDIN_API_KEY"
STANDIN_PROVIDER = "zelvo-standin"

# The command lines zelvo's bootstrap runs each runtime with (read-only, the
# prompt on standard input); the project folder is filled in by the caller.
CLAUDE_BOOTSTRAP_ARGS = ("-p", "--input-format", "text", "--output-format", "text", "--no-session-persistence",
                         "--add-dir", "{project}", "--tools", "Read,Glob,Grep,LS,Bash")
CODEX_BOOTSTRAP_ARGS = ("exec", "-C", "{project}", "--sandbox", "read-only", "--skip-git-repo-check",
                        "--ephemeral", "-")


def real_claude_code():
    """The real `claude` from the npm registry (skips loudly without it)."""
    return npm_peer(CLAUDE_CODE_PACKAGE, "claude")


def real_codex_cli():
    """The real `codex` from the npm registry (skips loudly without it)."""
    return npm_peer(CODEX_CLI_PACKAGE, "codex")


def link_real_runtimes(folder, *names):
    """A folder of links to the real runtimes ("claude", "codex") for a PATH
    from which zelvo finds them by name (Codex CLI also needs node on that
    PATH); the folder. Skips loudly when a runtime cannot be installed."""
    installers = {"claude": real_claude_code, "codex": real_codex_cli}
    os.makedirs(folder, exist_ok=True)
    for name in names:
        link = os.path.join(folder, name)
        if not os.path.lexists(link):
            os.symlink(installers[name](), link)
    return folder


def bootstrap_args(template, project):
    return [arg.replace("{project}", project) for arg in template]


class ModelStandIn:
    """The stand-in model service (tests/fixtures/model_standin) on loopback.
    Its script and its record of requests live in `folder`. `answers` is a
    list of {"match": text in the prompt, "text": answer} (or "status"),
    tried in order; `default` answers the rest (the service's own file blocks
    when None). Change them at any time with set_answers."""

    def __init__(self, folder, answers=(), default=None):
        os.makedirs(folder, exist_ok=True)
        self.script_path = os.path.join(folder, "model-script.json")
        self.record_path = os.path.join(folder, "model-requests.jsonl")
        self.set_answers(answers, default)
        self.proc = subprocess.Popen([sys.executable, MODEL_STANDIN, "--script", self.script_path,
                                      "--record", self.record_path], stdout=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline().strip()
        if not line.isdigit():
            stop_process(self.proc)
            raise AssertionError("model_standin não informou a porta: %r" % line)
        self.origin = "http://127.0.0.1:%s" % line

    def set_answers(self, answers=(), default=None):
        script = {"answers": list(answers)}
        if default is not None:
            script["default"] = default
        with open(self.script_path, "w", encoding="utf-8") as f:
            json.dump(script, f)

    def requests(self):
        """Every request received so far: {"method", "path", "body", "prompt", "answer"}."""
        try:
            with open(self.record_path, encoding="utf-8") as f:
                return [json.loads(line) for line in f if line.strip()]
        except FileNotFoundError:
            return []

    def prompts(self):
        """The user prompts of the model calls (Messages and Responses), in order."""
        return [r["prompt"] for r in self.requests()
                if r["method"] == "POST" and r["path"].split("?")[0] in ("/v1/messages", "/v1/responses")]

    def claude_env(self):
        """The environment that points Claude Code at the stand-in and keeps
        it off every other network: no updater, telemetry, error reports or
        other non-essential calls."""
        return {
            "ANTHROPIC_BASE_URL": self.origin,
            "ANTHROPIC_API_KEY": "sk-ant-standin",
            "DISABLE_AUTOUPDATER": "1",
            "DISABLE_TELEMETRY": "1",
            "DISABLE_ERROR_REPORTING": "1",
            "CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC": "1",
        }

    def codex_env(self):
        """The environment Codex CLI needs beside its config.toml: the key of
        the stand-in provider (any text)."""
        return {STANDIN_KEY_VARIABLE: "standin"}

    def codex_provider_settings(self):
        """The top-level settings and the tables of config.toml: the
        provider, no update check, no analytics. (Codex CLI 0.177 still looks
        up github.com, api.github.com and chatgpt.com on its own; it answers
        from the stand-in all the same when they cannot be reached.)"""
        top = ('model = "standin-model"\nmodel_provider = "%s"\ncheck_for_update_on_startup = false\n'
               % STANDIN_PROVIDER)
        tables = ('[model_providers.%s]\nname = "Stand-in"\nbase_url = "%s/v1"\nwire_api = "responses"\n'
                  'env_key = "%s"\n\n[analytics]\nenabled = false\n'
                  % (STANDIN_PROVIDER, self.origin, STANDIN_KEY_VARIABLE))
        return top, tables

    def point_codex_at(self, codex_home):
        """Adds the stand-in provider to <codex_home>/config.toml, keeping what
        the file holds (top-level keys go first, as TOML wants them before any
        table)."""
        os.makedirs(codex_home, exist_ok=True)
        path = os.path.join(codex_home, "config.toml")
        existing = read_text(path) if os.path.exists(path) else ""
        top, tables = self.codex_provider_settings()
        with open(path, "w", encoding="utf-8") as f:
            f.write(top + "\n" + existing.rstrip("\n") + ("\n\n" if existing.strip() else "") + tables)

    def stop(self):
        stop_process(self.proc)
