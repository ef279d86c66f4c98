"""Kills zelvo with SIGKILL at each point where it changes a file and judges
what is left on disk, for the crash-safety tests.

The fault injector (tests/fixtures/fault_injector, loaded with LD_PRELOAD)
counts the calls that change files below one folder, the world, and kills
the process at the Nth. A scenario rebuilds its world at the same path before
every run, so that the paths inside the files are the same in every run, and
compares each file after a kill with the file before the run and with the
file after an uninterrupted reference run: it must be one of the two, whole.
Times, stamps and tokens differ from run to run; a scenario names them
(VOLATILE) and they are blanked on both sides before the comparison. Two
reference runs prove that the blanking covers every difference between two
whole runs, so that no difference a kill leaves can hide behind it."""

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import tomllib
import unittest

from harness import BUILD_DIR, ZELVO_BIN

INJECTOR = os.path.join(BUILD_DIR, "tests", "fixtures", "libfault_injector.so") if BUILD_DIR else ""
# Past this many kill points a scenario is killed at an even spread of them.
MAX_POINTS = 50

# Times and folder stamps written by every command.
COMMON_VOLATILE = (
    (re.compile(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(?:\.\d+)?(?:Z|[+-]\d\d:?\d\d)?"), "<hora>"),
    (re.compile(r"\d{4}-\d\d-\d\d-\d\d-\d\d-\d\d(?:-\d+)?"), "<carimbo>"),
)
# What a kill may leave beside a file: the temporary copy that was to be
# renamed over it, or a write probe.
LEFTOVER = re.compile(r"(?:^|/)\.(?:[^/]*\.)?zelvo-(?:tmp-)?[A-Za-z0-9]{6}$|(?:^|/)\.zelvo-write-check-[A-Za-z0-9]{6}$")


def built_with_sanitizer(binary):
    """Whether the binary carries AddressSanitizer, whose runtime must come
    first in the process and so refuses a preloaded library before it."""
    with open(binary, "rb") as f:
        return b"__asan_init" in f.read()


def skip_unless_injectable():
    """Skips the calling test, loudly, when the injector cannot be used."""
    reason = None
    if not INJECTOR or not os.path.exists(INJECTOR):
        reason = "libfault_injector.so não encontrado em ZELVO_BUILD_DIR (%r)" % INJECTOR
    elif built_with_sanitizer(ZELVO_BIN):
        reason = ("o binário foi compilado com AddressSanitizer, que não aceita outra biblioteca em LD_PRELOAD "
                  "antes dele")
    if reason:
        message = "SKIPPED: injeção de falhas indisponível: " + reason
        print("\n" + "!" * 78 + "\n" + message + "\n" + "!" * 78, file=sys.stderr, flush=True)
        raise unittest.SkipTest(message)


class World:
    """A folder that every run finds as it was when frozen, at the same path."""

    def __init__(self, root):
        self.root = root
        self.frozen = tempfile.mkdtemp(prefix="zelvo-frozen-")

    def freeze(self):
        shutil.rmtree(self.frozen)
        shutil.copytree(self.root, self.frozen, symlinks=True)

    def restore(self):
        shutil.rmtree(self.root)
        shutil.copytree(self.frozen, self.root, symlinks=True)

    def cleanup(self):
        shutil.rmtree(self.frozen, ignore_errors=True)


def snapshot(root, ignored=()):
    """Every file and link below root: relative path -> bytes (a link: its
    target, marked). Paths starting with an ignored prefix are left out."""
    found = {}
    for folder, dirs, names in os.walk(root):
        for name in dirs + names:
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root)
            if relative.startswith(tuple(ignored)):
                continue
            if os.path.islink(path):
                found[relative] = b"link:" + os.fsencode(os.readlink(path))
            elif os.path.isfile(path):
                with open(path, "rb") as f:
                    found[relative] = f.read()
    return found


def parse_error(relative, content):
    """Why a JSON or TOML file does not parse; None when it does (or is of
    another kind)."""
    try:
        if relative.endswith(".json"):
            json.loads(content.decode("utf-8"))
        elif relative.endswith(".toml"):
            tomllib.loads(content.decode("utf-8"))
    except (ValueError, UnicodeDecodeError) as error:
        return str(error)
    return None


class Run:
    """One run under the injector: the finished process, the counted calls
    ("<n>\t<call>\t<path>") and the number it was killed at (None when it
    ran to the end)."""

    def __init__(self, done, calls, killed_at, total):
        self.done = done
        self.calls = calls
        self.killed_at = killed_at
        self.total = total

    def call(self, number):
        for line in self.calls:
            if line.split("\t", 1)[0] == str(number):
                return line.split("\t", 1)[1]
        return "?"


def run_injected(args, env, cwd, world_root, kill_at=None, timeout=60):
    """Runs zelvo with the injector counting the calls below world_root and,
    with kill_at, killing it at that call."""
    handle, log = tempfile.mkstemp(prefix="zelvo-faults-", suffix=".log")
    os.close(handle)
    try:
        full_env = dict(env, LD_PRELOAD=INJECTOR, ZELVO_FAULT_ROOT=world_root, ZELVO_FAULT_LOG=log)
        if kill_at is not None:
            full_env["ZELVO_FAULT_KILL_AT"] = str(kill_at)
        done = subprocess.run([ZELVO_BIN] + list(args), cwd=cwd, env=full_env, capture_output=True, text=True,
                              timeout=timeout, stdin=subprocess.DEVNULL)
        with open(log, encoding="utf-8", errors="replace") as f:
            lines = [line.rstrip("\n") for line in f]
    finally:
        os.unlink(log)
    calls = [line for line in lines if line[:1].isdigit()]
    killed = [int(line.split("\t")[1]) for line in lines if line.startswith("kill\t")]
    totals = [int(line.split("\t")[1]) for line in lines if line.startswith("total\t")]
    if killed and done.returncode != -signal.SIGKILL:
        raise AssertionError("o injetor marcou a morte em %d, mas o processo saiu com %d" % (
            killed[0], done.returncode))
    return Run(done, calls, killed[0] if killed else None, totals[0] if totals else len(calls))


def spread(total, limit=MAX_POINTS):
    """1..total, or `limit` points spread evenly over it, first and last included."""
    if total <= limit:
        return list(range(1, total + 1))
    step = (total - 1) / (limit - 1)
    return sorted({1 + round(i * step) for i in range(limit)})


class Blanker:
    """Blanks the volatile parts of texts and paths."""

    def __init__(self, patterns):
        self.patterns = tuple(COMMON_VOLATILE) + tuple(patterns)

    def text(self, value):
        text = value.decode("utf-8", "surrogateescape") if isinstance(value, bytes) else value
        for pattern, replacement in self.patterns:
            text = pattern.sub(replacement, text)
        return text

    def files(self, files, old_paths):
        """path -> blanked content, for comparing two runs from one world:
        the paths that were there before the run stay as they are, the new
        ones are blanked too (a session record named by its time) and marked
        with "+", so that a new file never stands for an old one."""
        found = {}
        for path in sorted(files):
            key = self.key(path, old_paths)
            while key in found:
                key += "'"
            found[key] = self.text(files[path])
        return found

    def key(self, path, old_paths):
        return path if path in old_paths else "+" + self.text(path)


def judge(before, after, reference, blanker, progress=lambda path, now, new: None):
    """What is wrong with the files after a kill: a list of texts, empty when
    every file is as before the run or as after the reference run, whole,
    and parses; also the leftover temporary files found. A file the command
    saves again and again as it advances (a progress record) may also be one
    of its earlier saves: `progress(path, now, new)` (blanked texts) answers
    the faults of such a file, or None for any other file."""
    faults = []
    leftovers = []
    blanked_reference = blanker.files(reference, before)
    for path in sorted(set(before) | set(after)):
        old, now = before.get(path), after.get(path)
        if now is not None and not now.startswith(b"link:"):
            error = parse_error(path, now)
            if error:
                faults.append("%s não é lido (%s)" % (path, error))
                continue
        if now == old:
            continue
        new = blanked_reference.get(blanker.key(path, before))
        if now is None:
            if new is not None:
                faults.append("%s sumiu" % path)
            continue
        if new is None:
            if old is None and LEFTOVER.search(path):
                leftovers.append(path)
            else:
                faults.append("%s não existe após a execução de referência (%d bytes)" % (path, len(now)))
            continue
        if blanker.text(now) == new:
            continue
        judged = progress(path, blanker.text(now), new)
        if judged is not None:
            faults += ["%s: %s" % (path, fault) for fault in judged]
        else:
            shown = "antigo" if old is not None else "ausente"
            faults.append("%s não é nem o conteúdo %s nem o novo (%d bytes; novo: %d)" % (
                path, shown, len(now), len(new)))
    return faults, leftovers
