"""Resolves the wiki links of a vault by Obsidian's rules, so a test can
say which links lead nowhere.

`[[X]]` opens the note whose file name (without .md) is X when exactly one
note in the vault has that name; `[[folder/X]]` opens the note at that path
from the vault's root, or the only note whose path ends with it. `|alias`
is only shown text, `#heading` must name a heading of the note. Links in
code (fenced blocks and inline code spans) are text, not links. Hidden
folders (.obsidian, .trash, ...) hold no notes."""

import os
import re

_FENCE = re.compile(r"^(```|~~~).*?^\1[^\n]*$", re.M | re.S)
_CODE_SPAN = re.compile(r"(`+)(?:(?!\1).)+?\1", re.S)
_LINK = re.compile(r"!?\[\[([^\[\]]*?)\]\]")
_HEADING = re.compile(r"^#{1,6}\s+(.+?)\s*#*\s*$", re.M)


def vault_notes(vault):
    """{path relative to the vault, without .md: text} of every note."""
    notes = {}
    for folder, dirs, files in os.walk(vault):
        dirs[:] = sorted(d for d in dirs if not d.startswith("."))
        for name in files:
            if name.endswith(".md") and not name.startswith("."):
                full = os.path.join(folder, name)
                rel = os.path.relpath(full, vault)[:-3].replace(os.sep, "/")
                with open(full, encoding="utf-8") as f:
                    notes[rel] = f.read()
    return notes


def links_of(text):
    """The wiki links of a note's text, outside code."""
    prose = _CODE_SPAN.sub("", _FENCE.sub("", text))
    return _LINK.findall(prose)


def _resolve_note(target, notes):
    target = target.strip()
    if target.endswith(".md"):
        target = target[:-3]
    if target in notes:
        return target
    if "/" in target:
        found = [path for path in notes if path.endswith("/" + target)]
    else:
        found = [path for path in notes if path.rsplit("/", 1)[-1] == target]
    return found[0] if len(found) == 1 else None


def unresolved_links(vault):
    """(note, link) for every link that does not lead to a note (or to a
    heading of it), sorted."""
    notes = vault_notes(vault)
    broken = []
    for source, text in sorted(notes.items()):
        for link in links_of(text):
            target = link.split("|", 1)[0]
            target, _, heading = target.partition("#")
            note = source if not target.strip() else _resolve_note(target, notes)
            if note is None:
                broken.append((source, link))
                continue
            if heading and heading.strip() not in [h.strip() for h in _HEADING.findall(notes[note])]:
                broken.append((source, link))
    return broken


def all_links(vault):
    """Every (note, link) of the vault, for tests that check what was linked."""
    return [(source, link) for source, text in sorted(vault_notes(vault).items()) for link in links_of(text)]
