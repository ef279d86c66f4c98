"""A real browser's view of the studio bridge: Debian's chromium, headless,
loads a page that talks to the bridge with fetch (a preflighted POST
included), EventSource, a text/plain form post and a no-cors text/plain
fetch (simple requests, sent without preflight). Served from an origin the
bridge was told to allow, the page sees the answers and the live events;
served from any other origin, a local development server's included, it is
refused before the bridge does any work."""

import http.server
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

from bridge_client import Bridge
from harness import ZelvoTestCase, closed_port, read_text

PAGE = """<!doctype html>
<html><body><pre id="out">carregando</pre>
<iframe name="sink"></iframe>
<form id="form" target="sink" method="POST" enctype="text/plain" action="">
<input type="hidden" id="field" name="" value=""></form>
<script>
const bridge = %(bridge)s;
const out = {events: []};
const mark = String.fromCharCode(35, 35, 35);
function show() { document.getElementById("out").textContent = mark + JSON.stringify(out) + mark; }
async function main() {
  try { out.health = await (await fetch(bridge + "/")).json(); } catch (e) { out.health = "falhou: " + e; }
  const stream = new EventSource(bridge + "/api/events");
  stream.onmessage = (m) => { out.events.push(JSON.parse(m.data)); show(); };
  stream.onerror = () => { out.streamError = true; show(); };
  await new Promise((done) => { stream.onopen = done; setTimeout(done, 2000); });
  try {
    const answer = await fetch(bridge + "/api/vault/analyze", {
      method: "POST", headers: {"Content-Type": "application/json"}, body: JSON.stringify({path: %(vault)s})});
    out.analyze = await answer.json();
  } catch (e) { out.analyze = "falhou: " + e; }
  // The event of the analysis arrives on the stream; an open stream would
  // keep the page loading forever.
  for (let i = 0; i < 50 && !out.events.some((e) => e.type === "vault:analyzed"); i++) {
    await new Promise((done) => setTimeout(done, 100));
  }
  stream.close();
  // Simple requests: a text/plain form post whose body reads as JSON, and a
  // no-cors fetch. The page cannot read their answers; what counts is
  // whether the bridge acted on them.
  const form = document.getElementById("form");
  form.action = bridge + "/api/vault/analyze";
  const field = document.getElementById("field");
  field.name = '{"path":' + JSON.stringify(%(vault)s) + ',"x":"';
  field.value = '"}';
  form.submit();
  try {
    await fetch(bridge + "/api/vault/analyze", {method: "POST", mode: "no-cors",
      headers: {"Content-Type": "text/plain"}, body: JSON.stringify({path: %(vault)s})});
    out.simple = "enviado";
  } catch (e) { out.simple = "falhou: " + e; }
  await new Promise((done) => setTimeout(done, 1000));
  show();
}
main();
</script></body></html>
"""


def chromium_path():
    return shutil.which("chromium") or shutil.which("chromium-browser")


def skip_loudly(reason):
    message = "SKIPPED: chromium is not installed (scripts/install-deps installs it): %s" % reason
    print("\n" + "!" * 78 + "\n" + message + "\n" + "!" * 78, file=sys.stderr, flush=True)
    raise unittest.SkipTest(message)


class PageServer:
    """Serves one HTML page (set later with `serve`) on the given loopback
    address and port (0: any free one)."""

    def __init__(self, host, port=0):
        page = self
        self.body = b""

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                body = page.body
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer((host, port), Handler)
        self.origin = "http://%s:%d" % (host, self.server.server_address[1])
        self.url = self.origin + "/"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def serve(self, html):
        self.body = html.encode()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


class BrowserTalksToBridge(ZelvoTestCase):
    def setUp(self):
        super().setUp()
        self.chromium = chromium_path()
        if not self.chromium:
            skip_loudly("no chromium on PATH")
        self.home.env["ZELVO_CLOUD_API_URL"] = "http://127.0.0.1:%d" % closed_port()
        # The app's development server, the one origin named to the bridge.
        self.dev_server = PageServer("127.0.0.1")
        self.addCleanup(self.dev_server.stop)
        self.bridge = Bridge(self.home, env={"ZELVO_PROJECT_DIR": self.home.project},
                             args=["--allow-origin", self.dev_server.origin])
        self.addCleanup(self.bridge.stop)
        self.vault = os.path.join(self.home.root, "vault")
        os.makedirs(self.vault)
        self.config = os.path.join(self.home.project, ".zelvo", "config.json")

    def load(self, page):
        page.serve(PAGE % {"bridge": json.dumps(self.bridge.url), "vault": json.dumps(self.vault)})
        profile = tempfile.mkdtemp(prefix="zelvo-chromium-")
        self.addCleanup(shutil.rmtree, profile, True)
        done = subprocess.run([self.chromium, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                               "--no-first-run", "--disable-background-networking", "--disable-component-update",
                               "--disable-sync", "--user-data-dir=" + profile, "--virtual-time-budget=15000",
                               "--dump-dom", page.url],
                              capture_output=True, text=True, timeout=120)
        found = re.search(r"###(.*?)###", done.stdout, re.S)
        self.assertIsNotNone(found, "página sem resultado:\n%s\n%s" % (done.stdout[-2000:], done.stderr[-2000:]))
        return json.loads(found.group(1).replace("&amp;", "&").replace("&lt;", "<").replace("&gt;", ">"))

    def page_elsewhere(self, host, port=0):
        try:
            page = PageServer(host, port)
        except OSError:
            page = PageServer(host)  # the port is taken: any other shows the same
        self.addCleanup(page.stop)
        return page

    def test_allowed_origin_sees_answers_and_live_events(self):
        seen = self.load(self.dev_server)
        self.assertEqual(seen["simple"], "enviado", seen)
        self.assertEqual(seen["health"], {"name": "Zelvo Studio Core Bridge", "status": "ok"})
        self.assertIsInstance(seen["analyze"], dict, seen)
        self.assertEqual(seen["analyze"]["path"], self.vault)
        self.assertFalse(seen["analyze"]["complete"])
        analyzed = [e for e in seen["events"] if e["type"] == "vault:analyzed"]
        self.assertEqual(len(analyzed), 1, seen)
        self.assertEqual(analyzed[0]["message"], seen["analyze"]["message"])
        self.assertEqual(json.loads(read_text(self.config))["vault_path"], self.vault)

    def test_other_origins_are_refused_simple_requests_included(self):
        # A local development server the user did not name, and another
        # loopback address.
        for name, page in [("localhost:8000", lambda: self.page_elsewhere("localhost", 8000)),
                           ("127.0.0.2", lambda: self.page_elsewhere("127.0.0.2"))]:
            with self.subTest(name):
                seen = self.load(page())
                self.assertTrue(seen["health"].startswith("falhou"), seen)
                self.assertTrue(seen["analyze"].startswith("falhou"), seen)
                self.assertEqual(seen["events"], [])
                self.assertTrue(seen.get("streamError"), seen)
                # The form post and the no-cors fetch went out, and the bridge
                # did nothing with them: no vault choice was saved.
                self.assertEqual(seen["simple"], "enviado")
                self.assertFalse(os.path.exists(self.config))


if __name__ == "__main__":
    unittest.main()
