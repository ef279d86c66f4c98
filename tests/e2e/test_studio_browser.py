"""A real browser's view of the studio bridge: Debian's chromium, headless,
loads a page that talks to the bridge with fetch (a preflighted POST
included) and EventSource. Served from a loopback origin the page sees the
answers and the live events; served from another origin it is refused."""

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
<html><body><pre id="out">carregando</pre><script>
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
    """Serves one HTML page on the given loopback address."""

    def __init__(self, host, html):
        body = html.encode()

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer((host, 0), Handler)
        self.url = "http://%s:%d/" % (host, self.server.server_address[1])
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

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
        self.bridge = Bridge(self.home, env={"ZELVO_PROJECT_DIR": self.home.project})
        self.addCleanup(self.bridge.stop)
        self.vault = os.path.join(self.home.root, "vault")
        os.makedirs(self.vault)
        self.config = os.path.join(self.home.project, ".zelvo", "config.json")

    def load(self, host):
        page = PageServer(host, PAGE % {"bridge": json.dumps(self.bridge.url), "vault": json.dumps(self.vault)})
        self.addCleanup(page.stop)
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

    def test_allowed_origin_sees_answers_and_live_events(self):
        seen = self.load("127.0.0.1")
        self.assertEqual(seen["health"], {"name": "Zelvo Studio Core Bridge", "status": "ok"})
        self.assertEqual(seen["analyze"]["path"], self.vault)
        self.assertFalse(seen["analyze"]["complete"])
        analyzed = [e for e in seen["events"] if e["type"] == "vault:analyzed"]
        self.assertEqual(len(analyzed), 1, seen)
        self.assertEqual(analyzed[0]["message"], seen["analyze"]["message"])
        self.assertEqual(json.loads(read_text(self.config))["vault_path"], self.vault)

    def test_other_origin_is_refused(self):
        # 127.0.0.2 is loopback too, but not an origin the bridge accepts.
        seen = self.load("127.0.0.2")
        self.assertTrue(seen["health"].startswith("falhou"), seen)
        self.assertTrue(seen["analyze"].startswith("falhou"), seen)
        self.assertEqual(seen["events"], [])
        self.assertTrue(seen.get("streamError"), seen)
        self.assertFalse(os.path.exists(self.config))


if __name__ == "__main__":
    unittest.main()
