// Copying parts of a tree to disk: names, order, preserved folders, errors.
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "templates/copy.hpp"
#include "test_tree.hpp"
#include "write/write_session.hpp"

namespace zelvo::templates {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using zelvo::testdata::TempDirTest;
using zelvo::testdata::ReadDisk;
using zelvo::testdata::SampleData;
using zelvo::testdata::TestFiles;

// Every path below `root`, relative, folders marked with a trailing "/".
std::set<std::string> Listing(const fs::path& root) {
  // A set makes the comparison independent of the iterator's unspecified order. The root itself is
  // not listed, and a missing root throws, which fails the test.
  std::set<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string path = entry.path().lexically_relative(root).generic_string();
    paths.insert(entry.is_directory() ? path + "/" : path);
  }
  return paths;
}

// Answers "preserve" for folders named `kept`, the safe defaults otherwise.
class PreserveNamedFolder : public write::ConflictResolver {
 public:
  explicit PreserveNamedFolder(std::string name) : name_(std::move(name)) {}
  Result<bool> ConfirmProtected(const std::string&) override { return false; }
  Result<write::WriteStrategy> ResolveDir(const std::string& path, bool) override {
    // Only the last path component is compared, so a folder matches at any depth: for "kept", both
    // out/kept and out/a/kept are preserved. Other folders merge, which lets the copy go on inside
    // them.
    return fs::path(path).filename() == name_ ? write::StrategyPreserve : write::StrategyMerge;
  }
  Result<write::WriteStrategy> ResolveFile(const std::string&, bool) override {
    return write::StrategyPreserve;
  }

 private:
  std::string name_;
};

// Tests that look only at the disk write through plain_ from the base fixture; those that need the
// manifest or a resolver's answers open a session.
class CopyTest : public TempDirTest {
 protected:
  std::shared_ptr<write::WriteSession> OpenSession(std::shared_ptr<write::ConflictResolver> resolver) {
    // The resolver is moved into the session, which is how a test decides what happens to folders
    // that already exist.
    auto session = write::NewWriteSession({.project_dir = Path("projeto"), .resolver = std::move(resolver)});
    // ASSERT_TRUE cannot be used here because it returns void from the enclosing function, and
    // this one returns a value.
    EXPECT_TRUE(session) << session.error().message();
    return *session;
  }
};

TEST_F(CopyTest, CopyEmbeddedDirRendersTemplatesAndCopiesTheRest) {
  auto copied = CopyEmbeddedDir(plain_, TestFiles(), "copy", Path("out"), SampleData(), false);
  ASSERT_TRUE(copied) << copied.error().message();
  // Names lose their .tmpl suffix on disk: the source "ação.md.tmpl" arrives as "ação.md". Spaces
  // and non-ASCII letters in names are kept.
  EXPECT_EQ(Listing(Path("out")),
            (std::set<std::string>{"kept/", "kept/k.md", "sub folder/", "sub folder/ação.md",
                                   "sub folder/deeper/", "sub folder/deeper/z.txt", "verbatim.md",
                                   "x.md", "y.md"}));
  EXPECT_EQ(ReadDisk(Path("out/x.md")), "Olá Vael, o vault fica em /home/u/Cofre.\n");
  EXPECT_EQ(ReadDisk(Path("out/y.md")), "Texto simples, sem modelo.\n");
  // The source name has no .tmpl suffix, so both the {{date}} and the {{ .Interpretado }} forms
  // must come through untouched, not be rendered or rejected.
  EXPECT_EQ(ReadDisk(Path("out/verbatim.md")), "# {{date}} — {{task}}\n\nNada aqui é {{ .Interpretado }}.\n");
  EXPECT_EQ(ReadDisk(Path("out/sub folder/ação.md")), "Data: 2026-03-04\n");
}

TEST_F(CopyTest, CopyEmbeddedDirVisitsAFolderBeforeItsContentsInNameOrder) {
  auto session = OpenSession(nullptr);
  ASSERT_TRUE(CopyEmbeddedDir(*session, TestFiles(), "copy", Path("out"), SampleData(), false));
  std::vector<std::string> order;
  // The manifest lists actions in the order they were carried out, so it shows the visiting order
  // that the finished tree on disk cannot.
  for (const auto& entry : session->manifest().files) {
    order.push_back(entry.action + " " + fs::path(entry.path).lexically_relative(Path("out")).generic_string());
  }
  // The target itself comes first, as ".". Files and folders share one name order, and a folder's
  // contents are finished before its next sibling: "sub folder/deeper/z.txt" precedes
  // "verbatim.md".
  EXPECT_THAT(order, ElementsAre("create-directory .", "create-directory kept", "create-file kept/k.md",
                                 "create-directory sub folder", "create-file sub folder/ação.md",
                                 "create-directory sub folder/deeper", "create-file sub folder/deeper/z.txt",
                                 "create-file verbatim.md", "create-file x.md", "create-file y.md"));
}

TEST_F(CopyTest, CopyEmbeddedDirPassesEachFileThroughTheTransform) {
  std::vector<std::string> seen;
  // The transform sees the source path inside the tree, .tmpl suffix included, and the final path
  // on disk without it. What it returns is what gets written: "fundo" becomes "2026-03-04:fundo".
  TransformFunc shout = [&](const std::string& source, const std::string& target,
                            const std::string& content, const Data& data) -> Result<std::string> {
    seen.push_back(source + " -> " + fs::path(target).lexically_relative(Path("out")).generic_string());
    return data.date + ":" + content;
  };
  ASSERT_TRUE(CopyEmbeddedDir(plain_, TestFiles(), "copy/sub folder", Path("out"), SampleData(), false, shout));
  // The folder "deeper" is missing from the list because only files go through the transform.
  EXPECT_THAT(seen, ElementsAre("copy/sub folder/ação.md.tmpl -> ação.md",
                                "copy/sub folder/deeper/z.txt -> deeper/z.txt"));
  EXPECT_EQ(ReadDisk(Path("out/deeper/z.txt")), "2026-03-04:fundo\n");
}

TEST_F(CopyTest, ATransformErrorStopsTheCopy) {
  TransformFunc refuse = [](const std::string& source, const std::string&, const std::string& content,
                            const Data&) -> Result<std::string> {
    // Refusing a file in the middle of the name order leaves something to check on both sides of
    // the failure.
    if (source.ends_with("verbatim.md")) return Fail("recusado");
    return content;
  };
  auto copied = CopyEmbeddedDir(plain_, TestFiles(), "copy", Path("out"), SampleData(), false, refuse);
  ASSERT_FALSE(copied);
  EXPECT_EQ(copied.error().message(), "recusado");
  // Nothing is rolled back: z.txt comes before verbatim.md and stays on disk, while x.md comes
  // after it and is never reached.
  EXPECT_TRUE(fs::exists(Path("out/sub folder/deeper/z.txt")));
  EXPECT_FALSE(fs::exists(Path("out/verbatim.md")));
  EXPECT_FALSE(fs::exists(Path("out/x.md")));
}

TEST_F(CopyTest, APreservedFolderIsSkippedSilently) {
  // The folder has to exist beforehand so that there is something to preserve.
  fs::create_directories(Path("out/kept"));
  auto session = OpenSession(std::make_shared<PreserveNamedFolder>("kept"));
  auto copied = CopyEmbeddedDir(*session, TestFiles(), "copy", Path("out"), SampleData(), false);
  ASSERT_TRUE(copied) << copied.error().message();
  EXPECT_FALSE(fs::exists(Path("out/kept/k.md")));
  // Skipping "kept" leaves out only its own contents; the siblings after it are still copied and
  // the call succeeds.
  EXPECT_TRUE(fs::exists(Path("out/sub folder/deeper/z.txt")));
  EXPECT_TRUE(fs::exists(Path("out/y.md")));
}

TEST_F(CopyTest, APreservedTargetWritesNothingAndSucceeds) {
  fs::create_directories(Path("out"));
  // Here the preserved name is the copy's own target, so the answer covers the whole tree.
  auto session = OpenSession(std::make_shared<PreserveNamedFolder>("out"));
  ASSERT_TRUE(CopyEmbeddedDir(*session, TestFiles(), "copy", Path("out"), SampleData(), false));
  // The prompt copy must respect the same answer, so both calls share one session and one folder.
  ASSERT_TRUE(CopyPromptTemplates(*session, TestFiles(), Path("out"), false, SampleData()));
  EXPECT_TRUE(fs::is_empty(Path("out")));
}

TEST_F(CopyTest, TheFirstRenderErrorStopsTheCopyKeepingWhatWasWritten) {
  auto copied = CopyEmbeddedDir(plain_, TestFiles(), "broken", Path("out"), SampleData(), false);
  ASSERT_FALSE(copied);
  // Only the part naming the unknown field is compared, which leaves the rest of the message free
  // to change.
  EXPECT_THAT(copied.error().message(), ::testing::HasSubstr("can't evaluate field CampoInexistente"));
  // a.md was written before the failing template and remains; the failing file leaves nothing
  // behind, not even an empty one.
  EXPECT_EQ(Listing(Path("out")), (std::set<std::string>{"a.md"}));
}

TEST_F(CopyTest, AMissingSourceFailsBeforeCreatingAnything) {
  auto copied = CopyEmbeddedDir(plain_, TestFiles(), "nada", Path("out"), SampleData(), false);
  ASSERT_FALSE(copied);
  EXPECT_EQ(copied.error().message(), "open nada: file does not exist");
  // The source has to be looked up before the target is created, otherwise a mistyped name would
  // leave an empty folder.
  EXPECT_FALSE(fs::exists(Path("out")));
}

TEST_F(CopyTest, CopyPromptTemplatesWritesTheFilesOfPromptsOnly) {
  ASSERT_TRUE(CopyPromptTemplates(plain_, TestFiles(), Path("prompts"), false, SampleData()));
  // The files land directly in the target, without a "prompts" level of their own.
  EXPECT_EQ(Listing(Path("prompts")), (std::set<std::string>{"A.md", "B B.md"}));
  EXPECT_EQ(ReadDisk(Path("prompts/A.md")), "# A\n\nPara Rade.\n");
}

// The real asset tree.

TEST_F(CopyTest, CopyPromptTemplatesWritesTheFivePromptSkeletons) {
  // This overload takes no tree argument and copies from the built-in assets.
  ASSERT_TRUE(CopyPromptTemplates(plain_, Path("prompts"), false, SampleData()));
  // The whole set is compared, so adding, removing or renaming a prompt asset means updating this
  // list.
  EXPECT_EQ(Listing(Path("prompts")),
            (std::set<std::string>{"Architecture Analysis.md", "Domain Discovery.md", "Flow Mapping.md",
                                   "Knowledge Extraction.md", "RFC.md"}));
}

}  // namespace
}  // namespace zelvo::templates
