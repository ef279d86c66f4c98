"""A signal from outside ends a running command promptly: the child it
started is killed, init logs the interruption, and the exit status is not 0."""

import os
import signal
import subprocess
import time
import unittest

from harness import FakeCloud, FakeProgramsTestCase, ZELVO_BIN, ZelvoTestCase, init_logs, read_text

needs_root = unittest.skipUnless(os.geteuid() == 0, "SKIPPED LOUDLY: zelvo init exige uid efetivo 0")
# The interrupted command must end well before the watchdog would end it
# through the signal itself.
PROMPTLY = 4.0


def start_zelvo(home, *args):
    return subprocess.Popen([ZELVO_BIN] + list(args), cwd=home.project, env=home.env,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def wait_for_file(path, timeout=30.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if os.path.exists(path) and open(path).read().strip():
            return open(path).read().strip()
        time.sleep(0.05)
    raise AssertionError("%s never appeared" % path)


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    # A zombie is gone for our purposes.
    with open("/proc/%d/stat" % pid) as f:
        return f.read().split(")")[-1].split()[0] != "Z"


class InterruptedInit(FakeProgramsTestCase):
    PROGRAMS = ("apt-get", "sudo")

    @needs_root
    def test_sigint_during_the_installer_kills_it_and_is_logged(self):
        hang = self.home.path("apt-get.pid")
        self.home.env["FAKE_APT_GET_HANG"] = hang
        proc = start_zelvo(self.home, "init", "--yes")
        child = int(wait_for_file(hang))
        sent = time.monotonic()
        proc.send_signal(signal.SIGINT)
        out, err = proc.communicate(timeout=30)
        self.assertLess(time.monotonic() - sent, PROMPTLY, out + err)
        self.assertEqual(proc.returncode, 128 + signal.SIGINT, out + err)
        self.assertIn("operação cancelada", err)
        deadline = time.monotonic() + 5
        while alive(child) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertFalse(alive(child), "the installer child survived")
        logs = init_logs(self.home.project)
        self.assertEqual(len(logs), 1)
        self.assertIn("ERRO: operação cancelada", read_text(logs[0]))


class InterruptedCloudCall(ZelvoTestCase):
    def test_sigterm_during_a_slow_answer_ends_the_command(self):
        cloud = FakeCloud()
        self.addCleanup(cloud.stop)
        self.home.env["ZELVO_CLOUD_API_URL"] = cloud.origin
        cloud.add_fault(path="/auth/login", method="POST", times=1, delayMs=20000)
        proc = start_zelvo(self.home, "login", "--email", "ana@zelvo.dev", "--password", "segredo")
        deadline = time.monotonic() + 10
        while not any(r.get("target", "").endswith("/auth/login") for r in cloud.requests()):
            self.assertLess(time.monotonic(), deadline, "the login request never arrived")
            time.sleep(0.05)
        sent = time.monotonic()
        proc.send_signal(signal.SIGTERM)
        out, err = proc.communicate(timeout=30)
        self.assertLess(time.monotonic() - sent, PROMPTLY, out + err)
        self.assertEqual(proc.returncode, 128 + signal.SIGTERM, out + err)
        self.assertFalse(os.path.exists(self.home.env["ZELVO_CLOUD_SESSION_FILE"]))


if __name__ == "__main__":
    unittest.main()
