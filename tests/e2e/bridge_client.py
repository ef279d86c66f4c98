"""The real `zelvo studio-server` started for a test, and plain HTTP to it
with full control of the Host and Origin headers."""

import http.client
import json
import os
import socket
import subprocess
import time

from harness import ZELVO_BIN


class Bridge:
    """Starts `zelvo studio-server --json` with the environment of a
    TempHome (plus `env`) and reads the URL it prints."""

    def __init__(self, home, env=None, args=(), wrapper=()):
        full_env = dict(home.env)
        full_env.update(env or {})
        self.proc = subprocess.Popen(list(wrapper) + [ZELVO_BIN, "studio-server", "--json"] + list(args),
                                     cwd=home.project, env=full_env, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline()
        if not line:
            self.proc.wait(timeout=5)
            raise AssertionError("studio-server não iniciou: %s" % self.proc.stderr.read())
        self.first_line = line
        self.url = json.loads(line)["url"]
        self.host, port = self.url[len("http://"):].rsplit(":", 1)
        self.port = int(port)

    def request(self, method, path, body=None, headers=None, raw_body=None):
        """(status, headers as a dict with lower-case names, body text)."""
        connection = http.client.HTTPConnection(self.host, self.port, timeout=30)
        try:
            data = raw_body if raw_body is not None else (json.dumps(body) if body is not None else None)
            connection.request(method, path, body=data, headers=headers or {})
            answer = connection.getresponse()
            text = answer.read().decode("utf-8")
            return answer.status, {k.lower(): v for k, v in answer.getheaders()}, text
        finally:
            connection.close()

    def json(self, method, path, body=None, expect=200, **kwargs):
        status, headers, text = self.request(method, path, body, **kwargs)
        if status != expect:
            raise AssertionError("%s %s: %d %r (esperado %d)" % (method, path, status, text, expect))
        return json.loads(text)

    def error(self, method, path, body=None, **kwargs):
        """(status, message) of a plain-text answer."""
        status, headers, text = self.request(method, path, body, **kwargs)
        return status, text.rstrip("\n")

    def open_events(self):
        return EventStream(self.host, self.port)

    def stop(self, sig=None):
        """Sends the signal (SIGTERM by default) and returns the exit status."""
        if self.proc.poll() is None:
            if sig is None:
                self.proc.terminate()
            else:
                self.proc.send_signal(sig)
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc.stdout.close()
        self.proc.stderr.close()
        return self.proc.returncode


class EventStream:
    """An open /api/events connection read frame by frame."""

    def __init__(self, host, port):
        self.sock = socket.create_connection((host, port), timeout=10)
        self.sock.sendall(("GET /api/events HTTP/1.1\r\nHost: %s:%d\r\n\r\n" % (host, port)).encode())
        self.buffer = b""
        head = self._read_until(b"\r\n\r\n")
        self.head = head.decode()
        self.chunked = "chunked" in self.head.lower()
        self.text = ""

    def _read_until(self, marker):
        while marker not in self.buffer:
            data = self.sock.recv(65536)
            if not data:
                raise AssertionError("fluxo de eventos fechado")
            self.buffer += data
        head, self.buffer = self.buffer.split(marker, 1)
        return head

    def _fill_text(self):
        if self.chunked:
            size = int(self._read_until(b"\r\n").split(b";")[0], 16)
            while len(self.buffer) < size + 2:
                data = self.sock.recv(65536)
                if not data:
                    raise AssertionError("fluxo de eventos fechado")
                self.buffer += data
            self.text += self.buffer[:size].decode("utf-8")
            self.buffer = self.buffer[size + 2:]
        else:
            data = self.sock.recv(65536)
            if not data:
                raise AssertionError("fluxo de eventos fechado")
            self.text += data.decode("utf-8")

    def next_event(self, timeout=30):
        """The next event (comments skipped), as a dict."""
        deadline = time.time() + timeout
        while True:
            while "\n\n" in self.text:
                frame, self.text = self.text.split("\n\n", 1)
                data = [line[len("data: "):] for line in frame.split("\n") if line.startswith("data: ")]
                if data:
                    return json.loads("\n".join(data))
            if time.time() > deadline:
                raise AssertionError("nenhum evento em %ss" % timeout)
            self.sock.settimeout(max(0.1, deadline - time.time()))
            self._fill_text()

    def events_until(self, predicate, timeout=60):
        """Every event up to and including the first that satisfies predicate."""
        seen = []
        deadline = time.time() + timeout
        while True:
            event = self.next_event(timeout=max(0.1, deadline - time.time()))
            seen.append(event)
            if predicate(event):
                return seen

    def close(self):
        self.sock.close()
