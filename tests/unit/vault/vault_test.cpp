// Laying out a vault and telling what it lacks: the skeleton, the copied
// template, the write-session decisions and the missing-path report.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/setup.hpp"
#include "vault/layout.hpp"
#include "vault/vault.hpp"
#include "write/plain_writer.hpp"
#include "write/write_session.hpp"

namespace zelvo::vault {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The order is part of the contract, because the tests compare reports with this list element by
// element. Names ending in .md are files and the rest are folders. learnings/README.md and
// snapshots/_template.md are absent on purpose: Ensure writes them, but a vault without them is
// not reported as incomplete.
const std::vector<std::string> kAllExpected = {
    "AI/START.md",
    "AI/Index.md",
    "AI/Context",
    "AI/Decisions",
    "AI/Memory/patterns.md",
    "AI/Memory/anti-patterns.md",
    "AI/Memory/errors.md",
    "AI/Memory/timeline.md",
    "AI/Memory/learnings/business-rules",
    "AI/Memory/learnings/controllers",
    "AI/Memory/learnings/domains",
    "AI/Memory/learnings/dtos",
    "AI/Memory/learnings/flows",
    "AI/Memory/learnings/integrations",
    "AI/Memory/learnings/services",
    "AI/Memory/snapshots",
    "Archive",
    "Areas",
    "Inbox",
    "Knowledge",
    "Projects",
    "Resources",
    "Templates",
};

// A file that cannot be opened reads as an empty string, the same as an empty file, so tests that
// care about existence check it separately.
std::string ReadDisk(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteDisk(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  // The stream is a temporary that closes at the end of the statement, so the content is on disk
  // before the next call reads it.
  std::ofstream(path, std::ios::binary) << content;
}

// The vault files of the asset tree, relative to assets/vault.
std::vector<std::string> TemplateFiles() {
  const fs::path root = fs::path(ZELVO_TEST_SOURCE_DIR) / "assets" / "vault";
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // Only regular files are listed, with forward slashes on every platform. The iteration order
    // is unspecified, so callers loop over the result and do not compare it as a sequence.
    if (entry.is_regular_file()) files.push_back(entry.path().lexically_relative(root).generic_string());
  }
  return files;
}

std::string TemplateText(const std::string& relative) {
  return ReadDisk(fs::path(ZELVO_TEST_SOURCE_DIR) / "assets" / "vault" / relative);
}

// Answers "preserve" for the folder named `kept` and for every file, "merge"
// for the other folders.
class PreserveFolderNamed : public write::ConflictResolver {
 public:
  explicit PreserveFolderNamed(std::string kept) : kept_(std::move(kept)) {}
  Result<bool> ConfirmProtected(const std::string&) override { return false; }
  Result<write::WriteStrategy> ResolveDir(const std::string& path, bool) override {
    // Compares the last path component only, so a folder of that name matches at any depth.
    return fs::path(path).filename() == kept_ ? write::StrategyPreserve : write::StrategyMerge;
  }
  // This answer does not hold back files that are not on disk yet: the preserved-folder cases
  // still expect AI/START.md to be written when only AI/Memory is preserved.
  Result<write::WriteStrategy> ResolveFile(const std::string&, bool) override { return write::StrategyPreserve; }

 private:
  std::string kept_;
};

// Gives each test a temporary root with an existing project folder and a vault path that is not
// created, so every test decides what Ensure finds there.
class VaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the generated name over the X characters, so the pattern has to be a writable
    // array.
    char pattern[] = "/tmp/zelvo-vault-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    project_ = root_ + "/projeto";
    vault_ = root_ + "/Cofre";
    fs::create_directories(project_);
    setup_ = config::DefaultSetup(project_);
    // Points the setup at the temporary vault, so Ensure works inside root_.
    setup_.vault_path = vault_;
  }
  void TearDown() override {
    // The overload with an error code keeps a failed cleanup from throwing out of the teardown.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // The project folder is always the fixture's own, whatever the caller passed. EXPECT is used
  // because a fatal assertion cannot be placed in a function that returns a value.
  std::shared_ptr<write::WriteSession> OpenSession(write::WriteSessionOptions options) {
    options.project_dir = project_;
    auto session = write::NewWriteSession(std::move(options));
    EXPECT_TRUE(session.has_value());
    return *session;
  }

  // The (strategy, action) recorded for a path, or "absent".
  static std::string Decision(const write::WriteSession& session, const std::string& path) {
    for (const auto& entry : session.manifest().files) {
      // Joins strategy and action with a space, as in "append create-file". The first entry for
      // the path is the one returned.
      if (entry.path == path) return entry.strategy + " " + entry.action;
    }
    return "absent";
  }

  std::string V(const std::string& relative) const { return vault_ + "/" + relative; }

  // For tests that look only at the resulting files; those that check recorded decisions open a
  // session instead.
  write::PlainWriter plain_;
  std::string root_;
  std::string project_;
  std::string vault_;
  config::Setup setup_;
};

TEST_F(VaultTest, EnsureLaysOutAnEmptyFolderCompletely) {
  fs::create_directories(vault_);
  ASSERT_TRUE(Ensure(plain_, false, setup_).has_value());

  EXPECT_THAT(MissingPaths(vault_), IsEmpty());
  for (std::string_view dir : kRequiredDirs) EXPECT_TRUE(fs::is_directory(V(std::string(dir)))) << dir;
  const std::vector<std::string> files = TemplateFiles();
  // Without this, an empty asset list would let the loop below pass without comparing anything.
  ASSERT_FALSE(files.empty());
  for (const std::string& file : files) {
    EXPECT_EQ(ReadDisk(V(file)), TemplateText(file)) << file;  // verbatim, double braces included
  }
  // MissingPaths does not report these two files, so they are checked directly.
  EXPECT_TRUE(fs::is_regular_file(V("AI/Memory/learnings/README.md")));
  EXPECT_TRUE(fs::is_regular_file(V("AI/Memory/snapshots/_template.md")));
}

TEST_F(VaultTest, EnsureCreatesAMissingVaultFolderWithItsParents) {
  // Neither Documents nor Zelvo exists yet, so both levels have to be created.
  setup_.vault_path = root_ + "/Documents/Zelvo";
  ASSERT_TRUE(Ensure(plain_, false, setup_).has_value());
  EXPECT_THAT(MissingPaths(setup_.vault_path), IsEmpty());
}

TEST_F(VaultTest, EnsureWithoutForceKeepsWhatTheUserChanged) {
  ASSERT_TRUE(Ensure(plain_, false, setup_).has_value());
  WriteDisk(V("AI/START.md"), "minhas regras\n");
  // The second run has to tell the two cases apart: the edited file stays, the deleted one comes
  // back from the template.
  fs::remove(V("AI/Index.md"));

  ASSERT_TRUE(Ensure(plain_, false, setup_).has_value());
  EXPECT_EQ(ReadDisk(V("AI/START.md")), "minhas regras\n");
  EXPECT_EQ(ReadDisk(V("AI/Index.md")), TemplateText("AI/Index.md"));
}

TEST_F(VaultTest, MissingPathsOfAnEmptyOrAbsentFolderListsEveryExpectedPathInOrder) {
  fs::create_directories(vault_);
  EXPECT_THAT(MissingPaths(vault_), ElementsAreArray(kAllExpected));
  // A folder that does not exist is not an error; it lacks the same paths as an empty one.
  EXPECT_THAT(MissingPaths(root_ + "/nao-existe"), ElementsAreArray(kAllExpected));
}

TEST_F(VaultTest, MissingPathsNamesOnlyWhatIsGone) {
  ASSERT_TRUE(Ensure(plain_, false, setup_).has_value());
  fs::remove(V("AI/Memory/timeline.md"));
  fs::remove_all(V("Templates"));
  fs::remove_all(V("AI/Memory/learnings/dtos"));
  // Written, but not needed for a working vault.
  fs::remove(V("AI/Memory/learnings/README.md"));
  fs::remove(V("AI/Memory/snapshots/_template.md"));

  // The report follows the expected order, not the order of removal: dtos comes before Templates
  // although it was deleted after it.
  EXPECT_THAT(MissingPaths(vault_),
              ElementsAre("AI/Memory/timeline.md", "AI/Memory/learnings/dtos", "Templates"));
}

TEST_F(VaultTest, SafeModePreservesAChangedStartFile) {
  WriteDisk(V("AI/START.md"), "versão do usuário\n");
  // Safe mode has to win over force, which is set here and passed to Ensure as well.
  auto session = OpenSession({.force = true, .safe = true});

  ASSERT_TRUE(Ensure(*session, true, setup_).has_value());

  EXPECT_EQ(ReadDisk(V("AI/START.md")), "versão do usuário\n");
  EXPECT_EQ(Decision(*session, V("AI/START.md")), "preserve preserve-existing");
  EXPECT_EQ(Decision(*session, V("AI/Index.md")), "append create-file");
  EXPECT_EQ(Decision(*session, V("AI")), "merge merge-directory");  // made by the skeleton first
  EXPECT_THAT(MissingPaths(vault_), IsEmpty());
}

TEST_F(VaultTest, DryRunDecidesEverythingAndWritesNothing) {
  auto session = OpenSession({.dry_run = true});
  ASSERT_TRUE(Ensure(*session, false, setup_).has_value());

  EXPECT_FALSE(fs::exists(vault_));
  // A dry run records the strategy of a real one and marks only the action: "append create-file"
  // becomes "append dry-run-create-file".
  EXPECT_EQ(Decision(*session, V("AI/Memory/learnings/services")), "append dry-run-create-directory");
  EXPECT_EQ(Decision(*session, V("AI/START.md")), "append dry-run-create-file");
}

struct PreservedFolderCase {
  std::string name;
  std::string preserved;  // relative to the vault; "" is the vault itself
  std::vector<std::string> written;
  std::vector<std::string> skipped;  // template files that must not be written
  // What MissingPaths should still report after Ensure, in its own order.
  std::vector<std::string> missing;
};

// GoogleTest finds this by the argument's type and prints the case name instead of the raw bytes
// of the struct.
void PrintTo(const PreservedFolderCase& c, std::ostream* out) { *out << c.name; }

class PreservedFolderTest : public VaultTest, public ::testing::WithParamInterface<PreservedFolderCase> {};

TEST_P(PreservedFolderTest, SkipsOnlyTheContentsOfThePreservedFolder) {
  const PreservedFolderCase& c = GetParam();
  // V("") would end in a slash, and the file name of such a path is empty, so the resolver would
  // not recognise the vault folder.
  const std::string preserved = c.preserved.empty() ? vault_ : V(c.preserved);
  // The folder has to exist beforehand, so that there is something to preserve.
  fs::create_directories(preserved);
  auto session = OpenSession({.resolver = std::make_shared<PreserveFolderNamed>(fs::path(preserved).filename())});

  ASSERT_TRUE(Ensure(*session, false, setup_).has_value());

  EXPECT_EQ(Decision(*session, preserved), "preserve preserve-directory");
  for (const std::string& file : c.written) EXPECT_EQ(ReadDisk(V(file)), TemplateText(file)) << file;
  for (const std::string& file : c.skipped) EXPECT_FALSE(fs::exists(V(file))) << file;
  EXPECT_THAT(MissingPaths(vault_), ElementsAreArray(c.missing));
  // Preserving a folder keeps template files out of it, but the required folders are still made,
  // even inside the preserved one. That is why the missing lists of the cases hold files only.
  for (std::string_view dir : kRequiredDirs) EXPECT_TRUE(fs::is_directory(V(std::string(dir)))) << dir;
}

// The third case skips _template.md and still expects nothing missing, because that file is not
// among the paths the report covers. The last argument names each test after its case, and
// GoogleTest requires those names to be unique.
INSTANTIATE_TEST_SUITE_P(
    Folders, PreservedFolderTest,
    ::testing::Values(
        PreservedFolderCase{"Memory",
                            "AI/Memory",
                            {"AI/START.md", "AI/Index.md"},
                            {"AI/Memory/learnings/README.md", "AI/Memory/snapshots/_template.md"},
                            {"AI/Memory/patterns.md", "AI/Memory/anti-patterns.md", "AI/Memory/errors.md",
                             "AI/Memory/timeline.md"}},
        PreservedFolderCase{"VaultRoot",
                            "",
                            {},
                            {"AI/Memory/learnings/README.md", "AI/Memory/snapshots/_template.md"},
                            {"AI/START.md", "AI/Index.md", "AI/Memory/patterns.md", "AI/Memory/anti-patterns.md",
                             "AI/Memory/errors.md", "AI/Memory/timeline.md"}},
        PreservedFolderCase{"Snapshots",
                            "AI/Memory/snapshots",
                            {"AI/START.md", "AI/Index.md", "AI/Memory/patterns.md", "AI/Memory/timeline.md",
                             "AI/Memory/learnings/README.md"},
                            {"AI/Memory/snapshots/_template.md"},
                            {}}),
    [](const auto& info) { return info.param.name; });

TEST_F(VaultTest, BlankVaultPathFailsBeforeWritingAnything) {
  // Two spaces are not an empty string, so the check has to treat whitespace alone as blank.
  setup_.vault_path = "  ";
  auto ensured = Ensure(plain_, false, setup_);
  ASSERT_FALSE(ensured.has_value());
  EXPECT_EQ(ensured.error().message(), "caminho do Vault é obrigatório");
}

TEST_F(VaultTest, AFileWhereTheVaultBelongsStopsEnsureAndStaysAsItWas) {
  // Puts a regular file at the very path where the vault folder should be, so the folder cannot be
  // created.
  WriteDisk(vault_, "não é uma pasta\n");
  EXPECT_FALSE(Ensure(plain_, false, setup_).has_value());
  EXPECT_EQ(ReadDisk(vault_), "não é uma pasta\n");
}

}  // namespace
}  // namespace zelvo::vault
