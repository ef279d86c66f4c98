// Which files a synchronisation carries, and the local scan that finds them.
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "../support/files.hpp"
#include "../support/scoped_env.hpp"
#include "workspace/local_scan.hpp"
#include "workspace/sync_lock.hpp"
#include "workspace/sync_rules.hpp"

namespace zelvo::workspace {
namespace {

using testing::TempFolder;
using testing::WriteAll;

TEST(SyncRules, CleanRelativePathRefusesWhatCouldLeaveTheFolder) {
  // An empty result means refused. Backslashes count as slashes, and outer blanks and leading
  // slashes are dropped, so "  ///a.md " becomes "a.md". After that an empty, "." or ".." element
  // refuses the whole path, and a trailing slash leaves such an empty element. The C1 literal is
  // split in two because the hex escape would otherwise swallow the "1" that follows.
  const std::pair<std::string, std::string> cases[] = {
      {"docs/a.md", "docs/a.md"}, {"\\docs\\a.md", "docs/a.md"}, {"  ///a.md ", "a.md"},
      {"../x", ""},               {"/a//b", ""},                 {"a/./b", ""},
      {"a/", ""},                 {"a/..", ""},                  {"", ""},
      {"/", ""},                  {std::string("a\0b", 3), ""},  {"..\\x", ""},
      // Control characters: escape sequences, line breaks, C1 controls.
      {"a\x1b[2J.md", ""},          {"a\nb.md", ""},               {"a.md\r", ""},
      {"a\xc2\x9b" "1m.md", ""},    {"a\x7f.md", ""},              {"açúcar.md", "açúcar.md"},
  };
  for (const auto& [given, expected] : cases) EXPECT_EQ(CleanRelativePath(given), expected) << given;
}

TEST(SyncRules, LocalNamesThePullWouldCleanToAnotherAreNotSent) {
  // The second field is a fragment of the expected reason, and empty means the name may be sent.
  const std::pair<std::string, std::string> cases[] = {
      {"n.md", ""},
      {"docs/plano.md", ""},
      {"docs /plano.md", ""},  // a blank inside stays a blank on every side
      {"n.md ", "começa ou termina com espaço"},
      {" n.md", "começa ou termina com espaço"},
      {"docs/n.md\xc2\xa0", "começa ou termina com espaço"},  // a no-break space is white space too
      {"docs\\plano.md", "barra invertida"},
      {"a\x1b[31m.md", "caracteres de controle"},
      {"a\tb.md", "caracteres de controle"},
  };
  for (const auto& [name, reason] : cases) {
    const std::string_view found = UnsendableNameReason(name);
    // Searching for an empty fragment succeeds in any text, so names that may be sent need an
    // exact comparison with the empty reason.
    if (reason.empty()) {
      EXPECT_EQ(found, "") << name;
    } else {
      EXPECT_NE(found.find(reason), std::string_view::npos) << name << ": " << found;
    }
  }
}

TEST(SyncRules, ShouldSkipFileNames) {
  // Extensions match in any letter case, as "Image.PNG" and "a.TMP" show. The last three names are
  // leftovers of interrupted writes: a leading dot, a fixed marker and six letters or digits.
  for (const char* skipped : {"notes.md~", "~lock", ".#notes.md", "Image.PNG", "font.woff2", " ", "a.TMP",
                              ".stack.md.zelvo-tmp-Qq8Lsw", ".README.md.zelvo-a1B2c3", ".zelvo-write-check-XyZ123"}) {
    EXPECT_TRUE(ShouldSkipFile(skipped)) << skipped;
  }
  // Only the exact shape of an interrupted write: a note may mention zelvo.
  for (const char* kept : {"diagram.svg", "notes", "README.md", ".gitignore", "a.tar.gz", "stack.md.zelvo-tmp-Qq8Lsw",
                           ".stack.md.zelvo-tmp-Qq8L", ".a.zelvo-tmp-Qq8Ls!", ".zelvo-notas.md", "zelvo-abc123"}) {
    // The near misses differ in one point each: no leading dot, four characters where six are
    // needed, or a "!" among the six.
    EXPECT_FALSE(ShouldSkipFile(kept)) << kept;
  }
}

TEST(SyncRules, RemotePathsWhereNoSynchronisedFileCanLive) {
  // The folder rules hold at any depth, as docs/node_modules shows, and AI/Conflicts is refused
  // both as a path of its own and as a parent. Paths in permitted folders still have to pass the
  // file name rules.
  for (const char* refused : {".obsidian/plugins/x/main.js", ".git/hooks/pre-commit", ".zelvo/workspace.json",
                              "docs/node_modules/a.js", "AI/Conflicts", "AI/Conflicts/ws/a.md", "tool.exe",
                              "a/notes.md~"}) {
    EXPECT_TRUE(OutsideSynchronisedFiles(refused)) << refused;
  }
  // Matching is by whole element, so a name that merely begins like a refused folder is accepted.
  for (const char* accepted : {"AI/Context/a.md", "AI/ConflictsOld/a.md", "docs/.obsidian.md", "build.md"}) {
    EXPECT_FALSE(OutsideSynchronisedFiles(accepted)) << accepted;
  }
}

TEST(SyncRules, BinaryMeansAZeroAmongTheFirst4096Bytes) {
  EXPECT_FALSE(IsBinary(""));
  // The zero is byte 4096, the last one examined; in the next line it is byte 4097 and goes
  // unnoticed. Adding the character '\0' really appends a byte, whereas adding the literal "\0"
  // would append nothing.
  EXPECT_TRUE(IsBinary(std::string(4095, 'x') + '\0'));
  EXPECT_FALSE(IsBinary(std::string(4096, 'x') + '\0'));
  // The checksum is SHA-256 in lower-case hexadecimal; this is its well-known value for "abc".
  EXPECT_EQ(ChecksumBytes("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

class LocalScanTest : public ::testing::Test {
 protected:
  // Returns the visited paths in visiting order, each with a suffix for its skip reason, so one
  // list comparison covers the selection, the order and the marks.
  std::vector<std::string> Scan(const std::string& root) {
    std::vector<std::string> seen;
    auto scanned = ScanLocalFiles(ctx, root, [&](const LocalFile& file) -> Result<void> {
      // Indexed by the numeric value of LocalSkip, so the order here must follow the order of that
      // enumeration.
      static const char* const kSkips[] = {"", " (nome inválido)", " (nome mudaria)", " (nomes confundidos)",
                                           " (link)"};
      seen.push_back(file.relative_path + kSkips[static_cast<int>(file.skip)]);
      if (file.skip == LocalSkip::kNone) {
        EXPECT_EQ(file.hash, ChecksumBytes(file.content));
      } else {
        // A skipped entry reaches the visitor by name only, with neither content nor hash.
        EXPECT_TRUE(file.content.empty() && file.hash.empty()) << file.relative_path;
      }
      // Runs while the scan is still under way, which lets a test change the folder between two
      // visits. Calling an empty std::function would throw, hence the check.
      if (on_visit) on_visit(file);
      return {};
    });
    EXPECT_TRUE(scanned) << (scanned ? "" : scanned.error().message());
    return seen;
  }

  Context ctx;
  TempFolder dir{"zelvo-scan"};
  std::function<void(const LocalFile&)> on_visit;
};

TEST_F(LocalScanTest, VisitsTextFilesInByteOrderAndLeavesTheRestAlone) {
  WriteAll(dir / "b.md", "b");
  WriteAll(dir / "A.md", "a");
  WriteAll(dir / "sub/z.txt", "z");
  // 2097152 bytes is exactly 2 MiB and still carried; big.md has one byte more and is left out.
  WriteAll(dir / "exact.md", std::string(2097152, 'x'));
  WriteAll(dir / "big.md", std::string(2097153, 'x'));
  WriteAll(dir / "late-zero.md", std::string(4096, 'x') + '\0');
  WriteAll(dir / "zero.md", std::string(4095, 'x') + '\0');
  WriteAll(dir / "empty.md", "");
  WriteAll(dir / ".zelvo/workspace.json", "{}");
  WriteAll(dir / ".obsidian/app.json", "{}");
  WriteAll(dir / "AI/Conflicts/ws/a.md", "x");
  WriteAll(dir / "AI/Context/c.md", "c");
  WriteAll(dir / "docs/vendor/v.md", "v");
  WriteAll(dir / "notes.md~", "x");
  // The byte 0xFF cannot occur in UTF-8. Such a file is reported with a mark, not dropped in
  // silence.
  WriteAll(dir / "nota-\xff.md", "x");
  TempFolder elsewhere("zelvo-elsewhere");
  WriteAll(elsewhere / "fora.md", "fora");
  std::filesystem::create_directory_symlink(elsewhere.path(), dir / "linked");
  std::filesystem::create_symlink(elsewhere / "fora.md", dir / "link.md");

  // Links appear under their own names and fora.md never does, so they are not followed. Ignored
  // folders, binary files and oversized files are missing without a mark. "A.md" precedes "AI/"
  // because a dot sorts before a letter.
  EXPECT_EQ(Scan(dir.path()), (std::vector<std::string>{"A.md", "AI/Context/c.md", "b.md", "empty.md", "exact.md",
                                                        "late-zero.md", "link.md (link)", "linked (link)",
                                                        "nota-\xff.md (nome inválido)", "sub/z.txt"}));
}

TEST_F(LocalScanTest, NamesTheServiceWouldConfuseAreNeitherReadNorSent) {
  WriteAll(dir / "n.md", "a nota");
  // With its trailing blank removed this name would equal the real n.md, so both are withheld:
  // this one because it would change, n.md because it could be confused with it. The two plano.md
  // files clash in the same way through the backslash, while " solto.md" has no twin.
  WriteAll(dir / "n.md ", "o rascunho");
  WriteAll(dir / "docs/plano.md", "o plano");
  WriteAll(dir / "docs\\plano.md", "outro plano");
  WriteAll(dir / " solto.md", "x");
  WriteAll(dir / "esc\x1b[2J.md", "x");
  WriteAll(dir / "ok.md", "ok");
  EXPECT_EQ(Scan(dir.path()), (std::vector<std::string>{" solto.md (nome mudaria)", "docs/plano.md (nomes confundidos)",
                                                        "docs\\plano.md (nome mudaria)", "esc\x1b[2J.md (nome mudaria)",
                                                        "n.md (nomes confundidos)", "n.md  (nome mudaria)", "ok.md"}));
}

TEST_F(LocalScanTest, AFileThatVanishesOrIsHugeIsPassedOverUnread) {
  WriteAll(dir / "a.md", "a");
  WriteAll(dir / "b.md", "b");
  WriteAll(dir / "sub/c.md", "c");
  WriteAll(dir / "z.md", "z");
  // A sparse file of 3 GB: reading it would take seconds and gigabytes.
  {
    std::ofstream huge(dir / "huge.md", std::ios::binary);
  }
  // The braces above close the stream before the size is changed. The ull suffix is needed because
  // 3 shifted by 30 does not fit in a 32-bit int.
  std::filesystem::resize_file(dir / "huge.md", 3ull << 30);
  on_visit = [&](const LocalFile& file) {
    // a.md comes first in byte order, so b.md and sub disappear before the scan has reached them.
    if (file.relative_path == "a.md") {
      std::filesystem::remove(dir / "b.md");
      std::filesystem::remove_all(dir / "sub");
    }
  };
  EXPECT_EQ(Scan(dir.path()), (std::vector<std::string>{"a.md", "z.md"}));
}

TEST_F(LocalScanTest, TheStartingFolderIsEnteredWhateverItsName) {
  WriteAll(dir / "build/a.md", "a");
  // Paths are relative to the folder the scan starts in, so the result is "a.md" and not
  // "build/a.md".
  EXPECT_EQ(Scan(dir / "build"), std::vector<std::string>{"a.md"});
}

TEST_F(LocalScanTest, StopsAtCancellationAndAtTheVisitorsError) {
  WriteAll(dir / "a.md", "a");
  WriteAll(dir / "b.md", "b");
  int visits = 0;
  auto failed = ScanLocalFiles(ctx, dir.path(), [&](const LocalFile&) -> Result<void> {
    ++visits;
    // The visitor's error ends the scan at the first of the two files and comes back unchanged.
    return Fail("parou");
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "parou");
  EXPECT_EQ(visits, 1);
  ctx.Cancel();
  // This visitor always succeeds, so the failure can come only from the cancelled context.
  EXPECT_FALSE(ScanLocalFiles(ctx, dir.path(), [](const LocalFile&) -> Result<void> { return {}; }));
}

TEST(SyncLockTest, ASecondExclusiveRunWaitsThenFailsAndADryRunCreatesNothing) {
  TempFolder dir("zelvo-lock");
  // Not exclusive, as for a dry run. With no .zelvo folder present it succeeds without creating
  // one, and although it is still held below, it does not block the exclusive lock.
  auto dry = SyncLock::Acquire(dir.path(), false);
  ASSERT_TRUE(dry);
  EXPECT_FALSE(std::filesystem::exists(dir / ".zelvo"));

  auto first = SyncLock::Acquire(dir.path(), true);
  ASSERT_TRUE(first);
  auto second = SyncLock::Acquire(dir.path(), true, std::chrono::milliseconds(100));
  ASSERT_FALSE(second);
  EXPECT_NE(second.error().message().find("outra sincronização desta pasta está em andamento"), std::string::npos);
  // Once an exclusive run holds the folder, a dry run has to wait as well, and fails after its 100
  // ms.
  EXPECT_FALSE(SyncLock::Acquire(dir.path(), false, std::chrono::milliseconds(100)));
  { SyncLock released = std::move(*first); }
  // The block above moved the lock out of first and released it at the closing brace. That first
  // is still in scope no longer matters, because it was emptied by the move.
  EXPECT_TRUE(SyncLock::Acquire(dir.path(), true, std::chrono::milliseconds(100)));
}

}  // namespace
}  // namespace zelvo::workspace
