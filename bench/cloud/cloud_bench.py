#!/usr/bin/env python3
"""zelvo-cloud under load, on SQLite and on PostgreSQL (a throw-away cluster,
when one can be started here):
  1. `zelvo workspace sync` of a folder of N notes (the first push) by one
     teammate, then the clone of it by a second teammate into an empty
     folder, each beside `tar | tar` of the same folder through a pipe (the
     copy with no network, no hashing and no database at all): the times and
     the ratios.
  2. C clients each sending 10 small pushes at once to one workspace:
     pushes per second, p99 latency, and whether the revisions the service
     answered are exactly 1..C*10, none lost and none given twice.
  3. The server's resident memory when idle and at its peak under (2).
Usage: cloud_bench.py ZELVO_BIN ZELVO_CLOUD_BIN [--notes N] [--clients C] [--backends sqlite,postgresql]
The default is 2 000 notes of about 17.5 KB (35 MB); --notes 20000 is the
350 MB run."""

import argparse
import hashlib
import http.client
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
E2E = os.path.join(os.path.dirname(os.path.dirname(HERE)), "tests", "e2e")
NOTE_BYTES = 17500
PUSHES_PER_CLIENT = 10


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def print_ratio(name, values, target):
    """One row of bench/run's closing table (tab-separated: name, median, min, max, target)."""
    ordered = sorted(values)
    median = ordered[len(ordered) // 2]
    print("razão\t%s\t%.3f\t%.3f\t%.3f\t%s" % (name, median, ordered[0], ordered[-1], target))


def make_notes(folder, count):
    line = "Uma linha de nota do time, com acentuação: ação, órgão, maçã. " * 2 + "\n"
    body = (line * (NOTE_BYTES // len(line) + 1))[:NOTE_BYTES]
    for i in range(count):
        path = os.path.join(folder, "notas", "pasta-%03d" % (i // 200), "nota-%05d.md" % i)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write("# Nota %d\n\n" % i + body)


class PeakMemory:
    """The largest resident size of a process while the block runs."""

    def __init__(self, pid):
        self.pid, self.peak, self.done = pid, rss_kib(pid), threading.Event()
        self.thread = threading.Thread(target=self._sample)

    def _sample(self):
        while not self.done.is_set():
            self.peak = max(self.peak, rss_kib(self.pid))
            time.sleep(0.02)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.done.set()
        self.thread.join()


def tar_pipe_seconds(source):
    target = tempfile.mkdtemp(prefix="zelvo-bench-tar-")
    started = time.monotonic()
    subprocess.run("tar -C %s -cf - . | tar -C %s -xf -" % (source, target), shell=True, check=True)
    elapsed = time.monotonic() - started
    shutil.rmtree(target)
    return elapsed


class Server:
    def __init__(self, binary, store_args):
        self.proc = subprocess.Popen([binary, "--addr", "127.0.0.1:0", "--test-limits", "--database-connections",
                                      "8", *store_args], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                     text=True)
        found = re.match(r"Zelvo Cloud em http://127\.0\.0\.1:(\d+)$", self.proc.stdout.readline().strip())
        if not found:
            self.proc.kill()
            raise SystemExit("zelvo-cloud não informou o endereço")
        self.port = int(found.group(1))
        self.origin = "http://127.0.0.1:%d" % self.port

    def call(self, method, path, body=None, token=None, conn=None):
        own = conn is None
        conn = conn or http.client.HTTPConnection("127.0.0.1", self.port, timeout=120)
        headers = {"Content-Type": "application/json"}
        if token:
            headers["Authorization"] = "Bearer " + token
        conn.request(method, "/api/v1" + path, json.dumps(body) if body is not None else None, headers)
        answer = conn.getresponse()
        data = json.loads(answer.read() or b"null")
        if own:
            conn.close()
        return answer.status, data

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=30)


def zelvo(binary, home, *args):
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               ZELVO_CLOUD_SESSION_FILE=os.path.join(home, "session.json"))
    env.update(ZELVO_CLOUD_API_URL=args[0])
    done = subprocess.run([binary, *args[1:]], env=env, capture_output=True, text=True)
    if done.returncode != 0:
        raise SystemExit("zelvo %s falhou: %s%s" % (" ".join(args[1:3]), done.stdout[-800:], done.stderr[-800:]))
    return done.stdout


def bulk_round(zelvo_bin, server, source, root):
    ana, bruno = os.path.join(root, "ana"), os.path.join(root, "bruno")
    for home, name in ((ana, "ana"), (bruno, "bruno")):
        os.makedirs(home)
        zelvo(zelvo_bin, home, server.origin, "register", "--name", name, "--email", name + "@bench.dev",
              "--password", "senha-forte-1")
    created = zelvo(zelvo_bin, ana, server.origin, "workspace", "create", "--name", "Bench", "--slug", "bench")
    workspace = re.search(r"id:(ws_\w+)", created).group(1)
    invite = zelvo(zelvo_bin, ana, server.origin, "workspace", "invite", "--workspace", workspace, "--email",
                   "bruno@bench.dev")
    zelvo(zelvo_bin, bruno, server.origin, "workspace", "accept", "--token", re.search(r"Token: (\S+)", invite).group(1))
    clone = os.path.join(root, "clone")
    os.makedirs(clone)
    started = time.monotonic()
    zelvo(zelvo_bin, ana, server.origin, "workspace", "sync", "--workspace", workspace, "--vault", source)
    push = time.monotonic() - started
    started = time.monotonic()
    zelvo(zelvo_bin, bruno, server.origin, "workspace", "sync", "--workspace", workspace, "--vault", clone)
    pull = time.monotonic() - started
    # The clone must hold every note, byte for byte.
    missing = subprocess.run(["diff", "-rq", "-x", ".zelvo", os.path.join(source, "notas"),
                              os.path.join(clone, "notas")], capture_output=True, text=True)
    if missing.returncode != 0:
        raise SystemExit("o clone difere da origem:\n" + missing.stdout[:2000])
    return push, pull


def concurrent_round(server, clients):
    status, owner = server.call("POST", "/auth/register", {"name": "Dona", "email": "dona@carga.dev",
                                                          "password": "senha-forte-1"})
    token = owner["accessToken"]
    status, created = server.call("POST", "/workspaces", {"name": "Carga", "slug": "carga"}, token)
    workspace = created["id"]
    tokens = []
    for i in range(clients):
        email = "cliente-%d@carga.dev" % i
        status, account = server.call("POST", "/auth/register", {"name": "Cliente %d" % i, "email": email,
                                                                "password": "senha-forte-1"})
        status, invite = server.call("POST", "/workspaces/%s/invites" % workspace, {"email": email}, token)
        server.call("POST", "/workspaces/invites/accept", {"token": invite["token"]}, account["accessToken"])
        tokens.append(account["accessToken"])

    latencies, revisions, failures = [], [], []
    lock = threading.Lock()
    start = threading.Barrier(clients + 1)

    def client(index):
        conn = http.client.HTTPConnection("127.0.0.1", server.port, timeout=120)
        start.wait()
        for n in range(PUSHES_PER_CLIENT):
            content = "cliente %d, mudança %d\n" % (index, n)
            body = {"baseRevision": 0, "files": [{"path": "carga/c%03d/n%02d.md" % (index, n), "content": content,
                                                   "hash": hashlib.sha256(content.encode()).hexdigest(),
                                                   "baseRevision": 0}]}
            began = time.monotonic()
            try:
                status, answer = server.call("POST", "/workspaces/%s/sync/push" % workspace, body, tokens[index],
                                             conn)
            except (OSError, http.client.HTTPException) as error:
                status, answer = 0, str(error)
            took = time.monotonic() - began
            with lock:
                if status == 200:
                    latencies.append(took)
                    revisions.append(answer["workspaceRevision"])
                else:
                    failures.append((status, answer))
        conn.close()

    peak = [rss_kib(server.proc.pid)]
    sampling = threading.Event()

    def sample():
        while not sampling.is_set():
            peak[0] = max(peak[0], rss_kib(server.proc.pid))
            time.sleep(0.02)

    threads = [threading.Thread(target=client, args=(i,)) for i in range(clients)]
    sampler = threading.Thread(target=sample)
    for t in threads:
        t.start()
    sampler.start()
    start.wait()
    began = time.monotonic()
    for t in threads:
        t.join()
    elapsed = time.monotonic() - began
    sampling.set()
    sampler.join()
    expected = clients * PUSHES_PER_CLIENT
    latencies.sort()
    p99 = latencies[max(0, int(len(latencies) * 0.99) - 1)] if latencies else float("nan")
    status, final = server.call("GET", "/workspaces/%s/sync/pull?sinceRevision=%d" % (workspace, expected), None,
                                token)
    exact = sorted(revisions) == list(range(1, expected + 1)) and final.get("workspaceRevision") == expected
    return dict(pushes=len(revisions), failures=len(failures), seconds=elapsed, rate=len(revisions) / elapsed,
                p99_ms=p99 * 1000, exact=exact, peak_kib=peak[0], first_failure=failures[:1])


def run_backend(name, args, source, tar_seconds, cluster):
    root = tempfile.mkdtemp(prefix="zelvo-bench-cloud-")
    try:
        if name == "sqlite":
            store_args = ["--data", os.path.join(root, "data")]
            bulk_args = store_args
            load_args = ["--data", os.path.join(root, "data-load")]
        else:
            bulk_args = ["--database", cluster.new_database()]
            load_args = ["--database", cluster.new_database()]
        server = Server(args.cloud_bin, bulk_args)
        idle = rss_kib(server.proc.pid)
        try:
            with PeakMemory(server.proc.pid) as bulk_peak:
                push, pull = bulk_round(args.zelvo_bin, server, source, root)
        finally:
            server.stop()
        server = Server(args.cloud_bin, load_args)
        try:
            load = concurrent_round(server, args.clients)
        finally:
            server.stop()
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print("\n== %s" % name)
    print("push de %d notas: %.2f s (%.1f× tar|tar)" % (args.notes, push, push / tar_seconds))
    print("clone por um colega: %.2f s (%.1f× tar|tar)" % (pull, pull / tar_seconds))
    print("%d clientes × %d pushes: %d aceitos, %d falhas em %.2f s: %.0f pushes/s, p99 %.1f ms" % (
        args.clients, PUSHES_PER_CLIENT, load["pushes"], load["failures"], load["seconds"], load["rate"],
        load["p99_ms"]))
    print("revisões 1..%d respondidas uma vez cada: %s" % (args.clients * PUSHES_PER_CLIENT,
                                                         "sim" if load["exact"] else "NÃO"))
    if load["first_failure"]:
        print("primeira falha: %r" % (load["first_failure"][0],))
    print("memória residente: ociosa %.1f MiB, pico sob carga %.1f MiB, pico no push e no clone %.1f MiB" % (
        idle / 1024, load["peak_kib"] / 1024, bulk_peak.peak / 1024))
    print_ratio("cloud %s: push / tar|tar" % name, [push / tar_seconds], "")
    print_ratio("cloud %s: clone / tar|tar" % name, [pull / tar_seconds], "")
    return load["exact"] and load["failures"] == 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("zelvo_bin")
    parser.add_argument("cloud_bin")
    parser.add_argument("--notes", type=int, default=2000)
    parser.add_argument("--clients", type=int, default=100)
    parser.add_argument("--backends", default="sqlite,postgresql")
    args = parser.parse_args()

    source_root = tempfile.mkdtemp(prefix="zelvo-bench-notes-")
    ok = True
    try:
        make_notes(source_root, args.notes)
        size = int(subprocess.run(["du", "-sb", source_root], capture_output=True, text=True).stdout.split()[0])
        tar_seconds = tar_pipe_seconds(source_root)
        print("%d notas, %.0f MB; tar | tar: %.2f s" % (args.notes, size / 1e6, tar_seconds))
        for name in args.backends.split(","):
            cluster = None
            if name == "postgresql":
                os.environ.setdefault("ZELVO_BUILD_DIR", "")
                sys.path.insert(0, E2E)
                from real_cloud import PostgresCluster
                cluster = PostgresCluster.shared()
                if not cluster.url:
                    print("\n== postgresql: IGNORADO (não foi possível iniciar um cluster): %s" % cluster.reason)
                    continue
            # Each backend starts from a folder never synchronised.
            source = os.path.join(source_root, "vault-" + name)
            shutil.copytree(source_root, source, ignore=shutil.ignore_patterns("vault-*"))
            ok = run_backend(name, args, source, tar_seconds, cluster) and ok
    finally:
        shutil.rmtree(source_root, ignore_errors=True)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
