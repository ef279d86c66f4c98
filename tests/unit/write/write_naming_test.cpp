// The small rules behind the write session's decisions: renamed names,
// merged text, protected knowledge areas, backup locations, checksums and the
// manifest's JSON form.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "utils/digest.hpp"
#include "write/backup_location.hpp"
#include "write/manifest.hpp"
#include "write/merged_text.hpp"
#include "write/protected_path.hpp"
#include "write/renamed_path.hpp"
#include "write_session_support.hpp"

namespace zelvo::write::write_testing {
namespace {

TEST(RenamedName, SplitsAtTheLastDot) {
  struct Case {
    std::string name;
    int counter;
    std::string expected;
  };
  // The counter goes before the last dot, so only "gz" counts as the extension of "a.tar.gz". A
  // leading dot does not split: ".gitignore" gets the suffix at its end, while ".env.local" splits
  // at its second dot. A dot at the very end is kept after the counter.
  for (const Case& c : std::vector<Case>{
           {"settings.json", 1, "settings.zelvo-new-1.json"},
           {"hooks", 1, "hooks.zelvo-new-1"},
           {".gitignore", 1, ".gitignore.zelvo-new-1"},
           {"a.tar.gz", 1, "a.tar.zelvo-new-1.gz"},
           {"README.md", 12, "README.zelvo-new-12.md"},
           {".env.local", 2, ".env.zelvo-new-2.local"},
           {"trailing.", 1, "trailing.zelvo-new-1."},
       }) {
    EXPECT_EQ(RenamedName(c.name, c.counter), c.expected) << c.name;
  }
}

// Adds nothing to the base; it gives these tests the temporary project under a suite name of their
// own.
class NextRenamedPathTest : public TempWorkspace {};

TEST_F(NextRenamedPathTest, SkipsEveryTakenName) {
  // "hooks" itself does not exist here. The function does not ask whether a new name is needed, it
  // goes straight to the first free one.
  EXPECT_EQ(NextRenamedPath(P("hooks")), P("hooks.zelvo-new-1"));
  WriteAll(P("hooks.zelvo-new-1"), "");
  std::filesystem::create_directories(P("hooks.zelvo-new-2"));
  // A dangling link counts as taken, like the file and the folder before it. A check that followed
  // links would see nothing there and hand out number 3.
  std::filesystem::create_symlink("nada-aqui", P("hooks.zelvo-new-3"));
  EXPECT_EQ(NextRenamedPath(P("hooks")), P("hooks.zelvo-new-4"));
}

TEST(MergedText, AppendsAfterABlankLineUnlessAlreadyContained) {
  struct Case {
    std::string existing, addition, expected;
  };
  // The two line breaks are added whatever the text ends with, so "A\n" and "B\n" end up with
  // three between them, and an empty text still gets two in front. Containment is a plain
  // substring search: "B" inside "xxBxx" is enough, and an empty addition is contained in any
  // text.
  for (const Case& c : std::vector<Case>{
           {"A", "B", "A\n\nB"},
           {"A\n", "B\n", "A\n\n\nB\n"},
           {"xxBxx", "B", "xxBxx"},
           {"A", "", "A"},
           {"", "B", "\n\nB"},
           {"linha 1\nlinha 2\n", "linha 2\n", "linha 1\nlinha 2\n"},
       }) {
    EXPECT_EQ(MergedText(c.existing, c.addition), c.expected) << c.existing << " + " << c.addition;
  }
}

TEST(IsProtectedKnowledgePath, MatchesWholeElementsAnywhereCaseSensitive) {
  struct Case {
    std::string path;
    bool expected;
  };
  // AI/Memory, AI/Decisions and AI/Context match as two neighbouring elements, Knowledge and
  // Projects as one. The folder itself counts, with or without a trailing slash. "MemoryBank",
  // "MyProjects" and "Knowledge.md" merely contain a protected name and do not match.
  for (const Case& c : std::vector<Case>{
           {"/home/u/Zelvo/AI/Memory/errors.md", true},
           {"/home/u/Zelvo/AI/Memory", true},
           {"AI/Memory", true},
           {"AI/Memory/", true},
           {"/AI/Decisions/adr-1.md", true},
           {"vault/AI/Context/x.md", true},
           {"Knowledge", true},
           {"/work/Projects/app/src/main.go", true},
           {"/home/u/Zelvo/AI/Index.md", false},
           {"/home/u/Zelvo/AI/MemoryBank/x.md", false},
           {"/home/u/Zelvo/ai/memory/x.md", false},
           {"/home/u/MyProjects/x", false},
           {"/home/u/Knowledge.md", false},
           {"", false},
           {"/", false},
       }) {
    EXPECT_EQ(IsProtectedKnowledgePath(c.path), c.expected) << c.path;
  }
}

TEST(IsProtectedKnowledgePath, InAVaultLooksOnlyBelowTheVault) {
  struct Case {
    std::string path, vault;
    bool expected;
  };
  // The first and third paths have "Projects" among the parents only, which no longer counts.
  // Below the vault the same name protects, as in Zelvo/Projects/app.md. "ZelvoX" begins with the
  // vault's text but is another folder. With an empty vault the rule falls back to matching
  // anywhere.
  for (const Case& c : std::vector<Case>{
           {"/home/u/Projects/app/.zelvo/config.json", "/home/u/Documents/Zelvo", false},
           {"/home/u/Projects/app/AI/Memory/x.md", "/home/u/Documents/Zelvo", false},
           {"/home/u/Projects/Zelvo/AI/Index.md", "/home/u/Projects/Zelvo", false},
           {"/home/u/Projects/Zelvo/AI/Memory/errors.md", "/home/u/Projects/Zelvo", true},
           {"/home/u/Projects/Zelvo/Projects/app.md", "/home/u/Projects/Zelvo", true},
           {"/home/u/Projects/Zelvo/Knowledge", "/home/u/Projects/Zelvo", true},
           {"/home/u/Projects/Zelvo", "/home/u/Projects/Zelvo", false},
           {"/home/u/Projects/ZelvoX/AI/Memory/x.md", "/home/u/Projects/Zelvo", false},
           {"/work/Projects/app/src/main.go", "", true},
       }) {
    EXPECT_EQ(IsProtectedKnowledgePath(c.path, c.vault), c.expected) << c.path << " in " << c.vault;
  }
}

TEST(BackupRelativePart, InsideTheProjectOrExternal) {
  struct Case {
    std::string path, expected;
  };
  // The project folder itself is external, since nothing would remain as a relative path.
  // "/p/project2" shares the first letters of "/p/proj" but is not inside it, so the comparison
  // has to stop at an element boundary. The colon is dropped from "c:", and "/" needs the
  // stand-alone name "root" because it has no elements.
  for (const Case& c : std::vector<Case>{
           {"/p/proj/.zelvo/config.json", ".zelvo/config.json"},
           {"/p/proj/a/b", "a/b"},
           {"/p/proj", "external/p/proj"},
           {"/p/project2/x", "external/p/project2/x"},
           {"/home/u/Documents/Zelvo/AI/START.md", "external/home/u/Documents/Zelvo/AI/START.md"},
           {"/c:/dados/x", "external/c/dados/x"},
           {"/", "external/root"},
       }) {
    EXPECT_EQ(BackupRelativePart("/p/proj", c.path), c.expected) << c.path;
  }
  EXPECT_EQ(BackupsRoot("/p/proj"), "/p/proj/.zelvo/backups");
}

TEST(SHA256Hex, LowerCaseHexOfTheBytes) {
  // Empty input is not an error; it has a well-defined digest, which is the one expected here.
  EXPECT_EQ(SHA256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(SHA256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(ManifestJSON, KeysInOrderAndEmptyOptionalsOmitted) {
  Manifest manifest;
  manifest.generated_at = "2026-01-01T00:00:00Z";
  manifest.dry_run = true;
  // The members not named keep their defaults, so this entry has no checksum and no backup, and
  // neither key may appear in the output.
  manifest.files.push_back({.path = "agents", .strategy = "merge", .action = "merge-directory", .target = "agents"});
  manifest.files.push_back({.path = "a.md",
                            .checksum = "c",
                            .strategy = "replace",
                            .action = "replace",
                            .backup = ".zelvo/backups/s/a.md",
                            .target = "a.md"});
  // The path is empty but still written, whereas the empty target disappears. Only checksum,
  // backup and target are left out when empty.
  manifest.files.push_back({.path = "", .strategy = "append", .action = "create-file"});
  EXPECT_EQ(DumpJSON(ManifestToJSON(manifest)),
            R"({"version":"1","generated_at":"2026-01-01T00:00:00Z","dry_run":true,"files":[)"
            R"({"path":"agents","strategy":"merge","action":"merge-directory","target":"agents"},)"
            R"({"path":"a.md","checksum":"c","strategy":"replace","action":"replace",)"
            R"("backup":".zelvo/backups/s/a.md","target":"a.md"},)"
            R"({"path":"","strategy":"append","action":"create-file"}]})");
  // A manifest nobody filled in still has its four top-level keys. The version "1" comes from the
  // type's default, and the file list is an empty array, not null or missing.
  EXPECT_EQ(DumpJSON(ManifestToJSON(Manifest{})),
            R"({"version":"1","generated_at":"","dry_run":false,"files":[]})");
}

}  // namespace
}  // namespace zelvo::write::write_testing
