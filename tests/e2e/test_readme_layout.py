"""The README's layout section against the source tree: every folder of src/
that holds sources has exactly one line there, every line names a folder that
exists, and a folder includes only folders listed below its own line."""

import os
import re
import shutil
import tempfile
import unittest

from harness import SOURCE_DIR

SOURCE_SUFFIXES = (".cpp", ".hpp", ".h")
LAYOUT_HEADING = "## Layout"
# "- `src/x/` — what it holds"
LAYOUT_LINE = re.compile(r"^- `src/([a-z0-9_]+(?:/[a-z0-9_]+)*)/` — \S")
PROJECT_INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def layout_section(readme):
    """The lines of the README from its layout heading to the next heading of that level."""
    lines = readme.splitlines()
    start = lines.index(LAYOUT_HEADING) + 1
    end = next((i for i in range(start, len(lines)) if lines[i].startswith("## ")), len(lines))
    return lines[start:end]


def listed_folders(readme):
    """The folders the layout lists, in their order, and the problems of its lines."""
    folders, problems = [], []
    for line in layout_section(readme):
        if not line.startswith("- `src/"):
            continue
        match = LAYOUT_LINE.match(line)
        if not match:
            problems.append("not of the form '- `src/x/` — what it holds': %s" % line)
        elif match.group(1) in folders:
            problems.append("src/%s/ is listed twice" % match.group(1))
        else:
            folders.append(match.group(1))
    return folders, problems


def source_folders(src):
    """The folders below src (relative, '/'-separated) that directly hold sources."""
    found = set()
    for folder, _, files in os.walk(src):
        if folder != src and any(name.endswith(SOURCE_SUFFIXES) for name in files):
            found.add(os.path.relpath(folder, src).replace(os.sep, "/"))
    return found


def included_folders(src, folder, folders):
    """The other folders whose headers the sources directly in `folder` include."""
    used = set()
    path = os.path.join(src, folder)
    for name in sorted(os.listdir(path)):
        if not name.endswith(SOURCE_SUFFIXES):
            continue
        with open(os.path.join(path, name), encoding="utf-8") as source:
            for include in PROJECT_INCLUDE.findall(source.read()):
                owners = [f for f in folders if include.startswith(f + "/") and "/" not in include[len(f) + 1:]]
                if owners and owners[0] != folder:
                    used.add(owners[0])
    return used


def layout_problems(readme, src):
    listed, problems = listed_folders(readme)
    present = source_folders(src)
    problems += ["src/%s/ holds sources but the README's layout does not list it" % f
                 for f in sorted(present - set(listed))]
    problems += ["the README's layout lists src/%s/, which holds no sources" % f
                 for f in listed if f not in present]
    rank = {folder: index for index, folder in enumerate(listed)}
    for folder in listed:
        if folder not in present:
            continue
        for used in sorted(included_folders(src, folder, present)):
            if used in rank and rank[used] < rank[folder]:
                problems.append("src/%s/ includes src/%s/, which is listed above it" % (folder, used))
    return problems


class ReadmeLayout(unittest.TestCase):
    def test_the_layout_lists_each_source_folder_once_in_include_order(self):
        with open(os.path.join(SOURCE_DIR, "README.md"), encoding="utf-8") as readme:
            problems = layout_problems(readme.read(), os.path.join(SOURCE_DIR, "src"))
        self.assertEqual(problems, [], "\n".join(problems))


class LayoutCheck(unittest.TestCase):
    """The check itself, on small trees: each fault it must see, and what it must let pass."""

    TREE = {
        "top/top.cpp": '#include "top/top.hpp"\n#include "low/low.hpp"\n#include "low/nested/deep.hpp"\n',
        "top/top.hpp": "",
        "low/low.hpp": '#include "low/nested/deep.hpp"\n',
        "low/nested/deep.hpp": "",
        "assets_only/readme.txt": "",
        "parent/child/child.cpp": "",
    }
    LINES = ["top", "low", "low/nested", "parent/child"]

    def tree(self, files):
        src = tempfile.mkdtemp(prefix="zelvo-layout-")
        self.addCleanup(shutil.rmtree, src, True)
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(src, path)), exist_ok=True)
            with open(os.path.join(src, path), "w", encoding="utf-8") as f:
                f.write(text)
        return src

    @staticmethod
    def readme(lines, after="## Next\n\n- `src/elsewhere/` — outside the section\n"):
        body = "".join(line + "\n" if line.startswith("- ") else "- `src/%s/` — what it holds\n" % line
                       for line in lines)
        return "# zelvo\n\n" + LAYOUT_HEADING + "\n\nFrom the top down:\n\n" + body + "\n" + after

    def test_cases(self):
        cases = [
            ("complete and in include order", self.TREE, self.LINES, []),
            ("a folder with sources left out", self.TREE, ["top", "low", "parent/child"],
             ["src/low/nested/ holds sources but the README's layout does not list it"]),
            ("a folder that does not exist", self.TREE, self.LINES + ["gone"],
             ["the README's layout lists src/gone/, which holds no sources"]),
            ("a folder without sources of its own", self.TREE, self.LINES + ["parent"],
             ["the README's layout lists src/parent/, which holds no sources"]),
            ("an include that runs up the list", self.TREE, ["low", "top", "low/nested", "parent/child"],
             ["src/top/ includes src/low/, which is listed above it"]),
            ("a nested folder below its parent's include", self.TREE, ["top", "low/nested", "low", "parent/child"],
             ["src/low/ includes src/low/nested/, which is listed above it"]),
            ("a folder listed twice", self.TREE, self.LINES + ["top"], ["src/top/ is listed twice"]),
            ("a line not of the form", self.TREE, self.LINES + ["- `src/top/`: no dash"],
             ["not of the form '- `src/x/` — what it holds': - `src/top/`: no dash"]),
        ]
        for name, files, lines, expected in cases:
            with self.subTest(name):
                self.assertEqual(sorted(layout_problems(self.readme(lines), self.tree(files))), sorted(expected))

    def test_only_the_layout_section_counts(self):
        problems = layout_problems(self.readme(self.LINES), self.tree(self.TREE))
        self.assertNotIn("src/elsewhere/", "\n".join(problems))
        self.assertEqual(layout_problems(self.readme(self.LINES, after=""), self.tree(self.TREE)), [])


if __name__ == "__main__":
    unittest.main()
