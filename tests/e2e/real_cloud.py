"""The real Zelvo Cloud service (zelvo-cloud) for the end-to-end tests: on
SQLite in a temporary folder, or on a throw-away PostgreSQL cluster started
once per test process as an unprivileged user. `RealCloud` answers the calls
the tests make of the fake service (origin, api_url, api, stop); the fake's
control calls (fault injection, a teammate's write made by the service) have
no counterpart here, and a test that needs one is skipped, saying so."""

import atexit
import json
import os
import pwd
import re
import shutil
import subprocess
import tempfile
import unittest
import urllib.error
import urllib.parse
import urllib.request

from harness import BUILD_DIR, stop_process, write_tree

CLOUD_SERVER_BIN = os.path.join(BUILD_DIR, "zelvo-cloud") if BUILD_DIR else ""
PG_BIN = os.environ.get("ZELVO_TEST_PG_BIN", "/usr/lib/postgresql/15/bin")
FAKE_ONLY = "precisa dos controles do serviço de teste (falhas injetadas, escrita feita pelo serviço)"

# The catalogue the fake service starts with, as packages to publish.
AGENT_PACKAGES = {
    "arquiteto-de-software": {
        "agent.json": json.dumps({"slug": "arquiteto-de-software", "name": "Arquiteto de Software",
                                  "role": "architect",
                                  "description": "Mapeia a arquitetura e as decisões do projeto.",
                                  "version": "1.2.0", "runtime": "any", "type": "agent", "phase": "phase-2"}),
        "instructions.md": "Descreva camadas, módulos e dependências.",
        "global-instructions.md": "Responda em português.",
        "checklist.md": "# Checklist\n- camadas\n",
    },
    "revisor-de-fluxos": {
        "agent.json": json.dumps({"slug": "revisor-de-fluxos", "name": "Revisor de Fluxos", "role": "reviewer",
                                  "description": "Documenta os fluxos críticos.", "version": "0.9.1",
                                  "runtime": "claude", "type": "agent", "phase": "phase-4"}),
        "instructions.md": "Liste entradas, saídas e falhas de cada fluxo.",
    },
}


def fake_specific(reason, *names):
    """Skips the named tests of a suite rerun against the real service: they
    check a text or a shape only the fake service gives."""
    def decorate(cls):
        for name in names:
            setattr(cls, name, unittest.skip(reason)(lambda self: None))
        return cls
    return decorate


def require_server_binary():
    if not CLOUD_SERVER_BIN or not os.access(CLOUD_SERVER_BIN, os.X_OK):
        raise AssertionError("zelvo-cloud não encontrado em ZELVO_BUILD_DIR (%r)" % CLOUD_SERVER_BIN)


class PostgresCluster:
    """A throw-away cluster on a Unix socket in a temporary folder, run by
    `nobody` when the tests run as root; `url` is None and `reason` says why
    when it could not start."""

    _shared = None

    @classmethod
    def shared(cls):
        if cls._shared is None:
            cls._shared = PostgresCluster()
            atexit.register(cls._shared.stop)
        return cls._shared

    def __init__(self):
        self.url = None
        self.reason = ""
        self.folder = None
        self.prefix = []
        self.databases = 0
        if not os.access(os.path.join(PG_BIN, "initdb"), os.X_OK):
            self.reason = "initdb não encontrado em %s (instale o pacote postgresql)" % PG_BIN
            return
        self.folder = tempfile.mkdtemp(prefix="zelvo-e2e-pg-")
        if os.geteuid() == 0:
            try:
                nobody = pwd.getpwnam("nobody")
            except KeyError:
                self.reason = "conta nobody ausente para rodar o PostgreSQL"
                return
            os.chown(self.folder, nobody.pw_uid, nobody.pw_gid)
            self.prefix = ["runuser", "-u", "nobody", "--"]
        data = os.path.join(self.folder, "data")
        log = os.path.join(self.folder, "setup.log")
        with open(log, "w") as out:
            done = subprocess.run(self.prefix + [os.path.join(PG_BIN, "initdb"), "-D", data, "-A", "trust", "-U",
                                                 "zelvo", "-E", "UTF8", "--no-locale", "--no-sync"],
                                  stdout=out, stderr=subprocess.STDOUT)
        if done.returncode != 0:
            self.reason = "initdb falhou: %s" % open(log).read()[-400:]
            return
        options = "-k %s -c listen_addresses='' -c fsync=off -c max_connections=200" % self.folder
        with open(log, "a") as out:
            done = subprocess.run(self.prefix + [os.path.join(PG_BIN, "pg_ctl"), "-D", data, "-l",
                                                 os.path.join(self.folder, "server.log"), "-w", "-o", options,
                                                 "start"], stdout=out, stderr=subprocess.STDOUT)
        if done.returncode != 0:
            self.reason = "pg_ctl start falhou: %s" % open(log).read()[-400:]
            return
        self.url = "postgresql://zelvo@/postgres?host=" + self.folder

    def new_database(self):
        """The URL of a new empty database of the cluster."""
        self.databases += 1
        name = "zelvo_%d_%d" % (os.getpid(), self.databases)
        subprocess.run(self.prefix + [os.path.join(PG_BIN, "createdb"), "-h", self.folder, "-U", "zelvo", name],
                       check=True, stdout=subprocess.DEVNULL)
        return "postgresql://zelvo@/%s?host=%s" % (name, self.folder)

    def stop(self):
        if self.url:
            subprocess.run(self.prefix + [os.path.join(PG_BIN, "pg_ctl"), "-D", os.path.join(self.folder, "data"),
                                          "-m", "immediate", "stop"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.url = None
        if self.folder:
            shutil.rmtree(self.folder, ignore_errors=True)
            self.folder = None


def postgres_or_skip():
    """A new database URL on the shared cluster, or a loud skip."""
    cluster = PostgresCluster.shared()
    if not cluster.url:
        print("\nSKIPPED LOUDLY: PostgreSQL: %s" % cluster.reason, flush=True)
        raise unittest.SkipTest("PostgreSQL indisponível: " + cluster.reason)
    return cluster.new_database()


class RealCloud:
    """zelvo-cloud on a free loopback port; `backend` "sqlite" (a file in a
    temporary data folder) or "postgresql" (a new database of the shared
    cluster). The catalogue holds the fake service's two agents."""

    def __init__(self, backend="sqlite", extra_args=(), agents=True):
        require_server_binary()
        self.folder = tempfile.mkdtemp(prefix="zelvo-e2e-cloud-")
        self.database = postgres_or_skip() if backend == "postgresql" else None
        self.store_args = ["--database", self.database] if self.database else ["--data", os.path.join(self.folder,
                                                                                                       "data")]
        if agents:
            for slug, files in AGENT_PACKAGES.items():
                self.publish_agent(files, slug)
        self.log_path = os.path.join(self.folder, "server.log")
        self.log = open(self.log_path, "w")
        self.proc = subprocess.Popen([CLOUD_SERVER_BIN, "--addr", "127.0.0.1:0", "--test-limits", *self.store_args,
                                      *extra_args], stdout=subprocess.PIPE, stderr=self.log, text=True)
        line = self.proc.stdout.readline()
        found = re.match(r"Zelvo Cloud em (http://127\.0\.0\.1:\d+)$", line.strip())
        if not found:
            self.proc.kill()
            self.proc.wait()
            raise AssertionError("zelvo-cloud não informou o endereço: %r\n%s" % (line, self.server_log()))
        self.origin = found.group(1)
        self.api_url = self.origin + "/api/v1"

    def publish_agent(self, files, name="pacote"):
        folder = os.path.join(self.folder, "agents", name)
        write_tree(folder, files)
        return subprocess.run([CLOUD_SERVER_BIN, "publish-agent", folder, *self.store_args], capture_output=True,
                              text=True, timeout=60)

    def server_log(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def call(self, method, path, body=None, token=None, raw=None, headers=None):
        """(status, decoded answer or the raw bytes when not JSON)."""
        data = raw if raw is not None else (json.dumps(body).encode() if body is not None else None)
        request = urllib.request.Request(self.origin + path, data=data, method=method)
        request.add_header("Content-Type", "application/json")
        for name, value in (headers or {}).items():
            request.add_header(name, value)
        if token:
            request.add_header("Authorization", "Bearer " + token)
        try:
            with urllib.request.urlopen(request, timeout=30) as answer:
                status, payload = answer.status, answer.read()
        except urllib.error.HTTPError as error:
            status, payload = error.code, error.read()
        try:
            return status, json.loads(payload or b"null")
        except ValueError:
            return status, payload

    def api(self, method, path, body=None, token=None):
        return self.call(method, "/api/v1" + path, body, token)

    def _call(self, method, path, body=None, token=None):
        if path.startswith("/__control"):
            raise unittest.SkipTest(FAKE_ONLY)
        return self.call(method, path, body, token)

    def register(self, name, email, password="senha-forte-1"):
        """A new account: its access token."""
        status, answer = self.api("POST", "/auth/register", dict(name=name, email=email, password=password))
        if status != 201:
            raise AssertionError("cadastro recusado: %s %r" % (status, answer))
        return answer["accessToken"]

    def alive(self):
        return self.proc.poll() is None

    def stop(self):
        stop_process(self.proc)
        self.log.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    # The fake service's control calls.
    def _fake_only(self, *args, **kwargs):
        raise unittest.SkipTest(FAKE_ONLY)

    expire_access_tokens = add_fault = state = requests = teammate_write = bulk_files = _fake_only
    set_revision_model = _fake_only


class RealCloudSQLite(RealCloud):
    def __init__(self):
        super().__init__("sqlite")


class RealCloudPostgres(RealCloud):
    def __init__(self):
        super().__init__("postgresql")
