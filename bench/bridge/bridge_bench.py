#!/usr/bin/env python3
"""The studio bridge under load, beside nginx on the same machine:
  1. GET / with wrk at 50 connections against `zelvo studio-server` and
     against nginx serving the same JSON from a file, with one nginx worker
     per core as the bridge may use every core; rounds alternate the two and
     the ratio of each round is taken (median, min, max).
  2. The p99 latency of GET /api/cloud/status idle and while 100 event
     streams are open and an emitter pushes ~500 events/s, alternated
     round by round; the ratio loaded/idle (median, min, max), and whether
     every stream got every event. The streams are read and the events
     emitted from processes of their own, so the latency measured is the
     bridge's, not this interpreter's; the rate reached is printed.
  3. The bridge's resident memory when idle, with the 100 streams open, and
     with 1 000 idle connections opened (the bridge holds at most 256 and
     answers the rest 503 at once; how many of each is printed).
Both servers are checked to answer GET / with 200 and the same body before
wrk runs, and a run with non-2xx answers is refused: a 404 must not pass for
speed.
Usage: bridge_bench.py ZELVO_BIN"""

import http.client
import json
import multiprocessing
import os
import re
import selectors
import shutil
import socket
import subprocess
import sys
import tempfile
import time

HEALTH = b'{"name":"Zelvo Studio Core Bridge","status":"ok"}\n'
STREAMS = 100
IDLE_CONNECTIONS = 1000
WRK_SECONDS = 2
ROUNDS = 5
LATENCY_ROUNDS = 7
EVENTS_PER_SECOND = 500
# Events the bridge keeps and sends to a stream first.
HISTORY = 500
# Requests per phase: the p99 is the 50th slowest, so one stray scheduling
# delay of the shared machine does not make the figure.
LATENCY_REQUESTS = 5000


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def start_bridge(zelvo, root):
    env = dict(os.environ, HOME=root, ZELVO_PROJECT_DIR=root, XDG_CONFIG_HOME=os.path.join(root, ".config"),
               ZELVO_CLOUD_SESSION_FILE=os.path.join(root, "session.json"),
               ZELVO_CLOUD_API_URL="http://127.0.0.1:%d" % free_port())
    proc = subprocess.Popen([zelvo, "studio-server", "--json"], env=env, stdout=subprocess.PIPE, text=True)
    url = json.loads(proc.stdout.readline())["url"]
    return proc, url


def start_nginx(root):
    port = free_port()
    # nginx's workers run as www-data: the temporary folder (0700 from
    # mkdtemp) must let them in, or every answer is a 404.
    os.chmod(root, 0o755)
    www = os.path.join(root, "www")
    os.makedirs(www, mode=0o755)
    with open(os.path.join(www, "index.json"), "wb") as f:
        f.write(HEALTH)
    config = os.path.join(root, "nginx.conf")
    with open(config, "w") as f:
        f.write("""
worker_processes %(workers)d;
daemon off;
pid %(root)s/nginx.pid;
error_log %(root)s/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path %(root)s/body;
  proxy_temp_path %(root)s/proxy;
  fastcgi_temp_path %(root)s/fastcgi;
  uwsgi_temp_path %(root)s/uwsgi;
  scgi_temp_path %(root)s/scgi;
  server {
    listen 127.0.0.1:%(port)d;
    root %(www)s;
    location / { default_type application/json; try_files /index.json =404; }
  }
}
""" % {"root": root, "port": port, "www": www, "workers": os.cpu_count() or 1})
    proc = subprocess.Popen(["nginx", "-c", config, "-p", root], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    for _ in range(100):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=0.1).close()
            return proc, "http://127.0.0.1:%d" % port
        except OSError:
            time.sleep(0.05)
    raise SystemExit("nginx não iniciou: %s" % proc.stderr.read())


def check_answer(url):
    """Refuses a server that does not answer GET / with 200 and the health body."""
    host, port = url[len("http://"):].rsplit(":", 1)
    connection = http.client.HTTPConnection(host, int(port), timeout=5)
    connection.request("GET", "/")
    answer = connection.getresponse()
    body = answer.read()
    connection.close()
    if answer.status != 200 or body.strip() != HEALTH.strip():
        raise SystemExit("%s respondeu %d %r em vez de 200 com o objeto de saúde" % (url, answer.status, body[:200]))


def idle_connections(url, count):
    """Opens `count` connections that send nothing; returns (held sockets,
    how many the bridge keeps open, how many it refused with 503, how many
    it closed without a word)."""
    host, port = url[len("http://"):].rsplit(":", 1)
    held = [socket.create_connection((host, int(port))) for _ in range(count)]
    time.sleep(0.5)
    kept, refused, closed = 0, 0, 0
    for sock in held:
        sock.setblocking(False)
        try:
            data = sock.recv(64)
            if data.startswith(b"HTTP/1.1 503"):
                refused += 1
            else:
                closed += 1
        except BlockingIOError:
            kept += 1
        except OSError:
            closed += 1
    return held, kept, refused, closed


def wrk(url):
    done = subprocess.run(["wrk", "-t2", "-c50", "-d%ds" % WRK_SECONDS, url + "/"], capture_output=True, text=True)
    found = re.search(r"Requests/sec:\s+([\d.]+)", done.stdout)
    if not found:
        raise SystemExit("wrk sem resultado: %s %s" % (done.stdout, done.stderr))
    errors = re.search(r"Non-2xx or 3xx responses: (\d+)", done.stdout)
    socket_errors = re.search(r"Socket errors: connect (\d+), read (\d+), write (\d+), timeout (\d+)", done.stdout)
    count = int(errors.group(1)) if errors else 0
    if socket_errors:
        count += sum(int(n) for n in socket_errors.groups())
    return float(found.group(1)), count


def spread(values):
    ordered = sorted(values)
    n = len(ordered)
    median = ordered[n // 2] if n % 2 else (ordered[n // 2 - 1] + ordered[n // 2]) / 2
    return median, ordered[0], ordered[-1]


def print_ratio(name, values, target):
    median, low, high = spread(values)
    print("razão\t%s\t%.3f\t%.3f\t%.3f\t%s" % (name, median, low, high, target))


def latencies(connection, count):
    out = []
    for _ in range(count):
        started = time.perf_counter()
        connection.request("GET", "/api/cloud/status")
        answer = connection.getresponse()
        answer.read()
        if answer.status != 200:
            raise SystemExit("GET /api/cloud/status respondeu %d" % answer.status)
        out.append((time.perf_counter() - started) * 1000)
    return out


def read_streams(host, port, count, ready, stop, counts):
    """Opens `count` /api/events connections and counts the events each one
    receives, on one thread with a selector, until `stop` is set; in a
    process of its own, so that the client measuring the latency does not
    wait for this one's interpreter lock."""
    socks = []
    for _ in range(count):
        sock = socket.create_connection((host, port))
        sock.sendall(("GET /api/events HTTP/1.1\r\nHost: %s:%d\r\n\r\n" % (host, port)).encode())
        sock.setblocking(False)
        socks.append(sock)
    selector = selectors.DefaultSelector()
    tails = [b""] * count
    seen = [0] * count
    for index, sock in enumerate(socks):
        selector.register(sock, selectors.EVENT_READ, index)
    ready.set()
    while not stop.is_set():
        for key, _ in selector.select(timeout=0.1):
            index = key.data
            try:
                data = key.fileobj.recv(65536)
            except OSError:
                data = b""
            if not data:
                selector.unregister(key.fileobj)
                continue
            # The last bytes, shorter than a marker, join the next read, so
            # a marker split between two reads is counted once.
            buffer = tails[index] + data
            seen[index] += buffer.count(b"data: ")
            tails[index] = buffer[-5:]
    for index in range(count):
        counts[index] = seen[index]
    for sock in socks:
        sock.close()


def emit_events(host, port, rate, stop, emitted):
    """POST /api/cloud/logout (one event each) `rate` times a second until
    `stop` is set, in a process of its own."""
    connection = http.client.HTTPConnection(host, port)
    started = time.perf_counter()
    while not stop.is_set():
        connection.request("POST", "/api/cloud/logout")
        connection.getresponse().read()
        emitted.value += 1
        pause = started + emitted.value / rate - time.perf_counter()
        if pause > 0:
            time.sleep(pause)


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(len(ordered) * p / 100))]


class LatencyRound:
    """The figures of one idle-then-loaded round."""

    def __init__(self, **figures):
        self.__dict__.update(figures)


def latency_round(pid, host, port):
    """The p99 of GET /api/cloud/status idle, then with the streams open and
    the events flowing."""
    connection = http.client.HTTPConnection(host, port)
    idle_latencies = latencies(connection, LATENCY_REQUESTS)
    ready, stop = multiprocessing.Event(), multiprocessing.Event()
    counts_shared = multiprocessing.Array("l", STREAMS)
    readers = multiprocessing.Process(target=read_streams, args=(host, port, STREAMS, ready, stop, counts_shared))
    readers.start()
    ready.wait(30)
    time.sleep(0.5)
    with_streams = rss_kib(pid)
    emitted = multiprocessing.Value("l", 0)
    emitting_stop = multiprocessing.Event()
    emitter = multiprocessing.Process(target=emit_events,
                                      args=(host, port, EVENTS_PER_SECOND, emitting_stop, emitted))
    emit_started = time.perf_counter()
    emitter.start()
    time.sleep(0.2)
    loaded_latencies = latencies(connection, LATENCY_REQUESTS)
    emitting_stop.set()
    loaded_seconds = time.perf_counter() - emit_started
    emitter.join()
    time.sleep(1.0)
    stop.set()
    readers.join()
    connection.close()
    return LatencyRound(idle_p99=percentile(idle_latencies, 99), loaded_p99=percentile(loaded_latencies, 99),
                        with_streams=with_streams, emitted=emitted.value, counts=list(counts_shared),
                        loaded_seconds=loaded_seconds)


def main():
    zelvo = sys.argv[1]
    for tool in ("wrk", "nginx"):
        if not shutil.which(tool) and not os.path.exists("/usr/sbin/" + tool):
            raise SystemExit("%s não instalado (scripts/install-deps)" % tool)
    os.environ["PATH"] += ":/usr/sbin"
    root = tempfile.mkdtemp(prefix="zelvo-bench-bridge-")
    bridge, url = start_bridge(zelvo, root)
    nginx, nginx_url = start_nginx(root)
    try:
        time.sleep(0.3)
        idle = rss_kib(bridge.pid)
        check_answer(nginx_url)
        check_answer(url)
        ratios, bridge_all, nginx_all = [], [], []
        for _ in range(ROUNDS):
            nginx_rps, nginx_errors = wrk(nginx_url)
            bridge_rps, bridge_errors = wrk(url)
            if nginx_errors or bridge_errors:
                raise SystemExit("respostas não-2xx ou erros sob wrk: nginx %d, bridge %d" % (nginx_errors, bridge_errors))
            ratios.append(bridge_rps / nginx_rps)
            bridge_all.append(bridge_rps)
            nginx_all.append(nginx_rps)
        print("GET /, wrk 50 conexões, %d rodadas alternadas de %ds, nginx com %d workers: bridge mediana %.0f req/s, "
              "nginx mediana %.0f req/s, razão por rodada mediana %.2f (mín %.2f, máx %.2f)"
              % (ROUNDS, WRK_SECONDS, os.cpu_count() or 1, spread(bridge_all)[0], spread(nginx_all)[0], *spread(ratios)))
        print_ratio("bridge / nginx (req/s)", ratios, "")

        held, kept, refused, closed = idle_connections(url, IDLE_CONNECTIONS)
        with_idle = rss_kib(bridge.pid)
        threads = len(os.listdir("/proc/%d/task" % bridge.pid))
        for sock in held:
            sock.close()
        print("memória residente do bridge com %d conexões ociosas abertas: %d KiB (%d mantidas, %d recusadas com "
              "503, %d fechadas sem resposta; %d threads no processo)"
              % (IDLE_CONNECTIONS, with_idle, kept, refused, closed, threads))
        time.sleep(0.5)

        host, port = url[len("http://"):].rsplit(":", 1)
        port = int(port)
        idle_p99, loaded_p99, p99_ratios = [], [], []
        with_streams, emitted, counts, loaded_seconds = 0, 0, [], 1.0
        emitted_before = 0
        for _ in range(LATENCY_ROUNDS):
            measured = latency_round(bridge.pid, host, port)
            # Each stream gets the history kept when it opened, then every
            # event emitted while it was open: a stream that lost one fails.
            expected = min(HISTORY, emitted_before) + measured.emitted
            if min(measured.counts) != expected or max(measured.counts) != expected:
                raise SystemExit("fluxos receberam de %d a %d eventos em vez de %d"
                                 % (min(measured.counts), max(measured.counts), expected))
            emitted_before += measured.emitted
            idle_p99.append(measured.idle_p99)
            loaded_p99.append(measured.loaded_p99)
            p99_ratios.append(measured.loaded_p99 / measured.idle_p99)
            with_streams, emitted, counts, loaded_seconds = (measured.with_streams, measured.emitted, measured.counts,
                                                             measured.loaded_seconds)
            time.sleep(0.3)
        print("GET /api/cloud/status, %d rodadas alternadas: p99 ocioso mediana %.2f ms, p99 com %d fluxos e "
              "~500 eventos/s mediana %.2f ms, razão por rodada mediana %.2f (mín %.2f, máx %.2f)"
              % (LATENCY_ROUNDS, spread(idle_p99)[0], STREAMS, spread(loaded_p99)[0], *spread(p99_ratios)))
        print("eventos recebidos por fluxo na última rodada: mín %d, máx %d de %d emitidos (%.0f/s) e até %d do "
              "histórico" % (min(counts), max(counts), emitted, emitted / loaded_seconds, 500))
        print("memória residente do bridge: ocioso %d KiB, com %d fluxos %d KiB" % (idle, STREAMS, with_streams))
        print_ratio("bridge p99 com fluxos / p99 ocioso", p99_ratios, "<= 2")
    finally:
        nginx.terminate()
        nginx.wait()
        bridge.terminate()
        bridge.wait()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
