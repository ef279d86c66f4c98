// The two writers behind write::Writer: the write session and the plain
// writer, each reached only through the writer its caller was handed.
#include <sys/stat.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "write/plain_writer.hpp"
#include "write/write_session.hpp"
#include "write/writer.hpp"
#include "write_session_support.hpp"

namespace zelvo::write::write_testing {
namespace {

// Fixture shared by tests of both writers. It fixes the umask and the session clock, so modes and
// manifests come out the same on each run, and adds helpers that turn a file's mode and a
// session's manifest into values easy to compare.
class WriterTest : public TempWorkspace {
 protected:
  void SetUp() override {
    TempWorkspace::SetUp();
    // The umask belongs to the whole process and clears bits from the mode of a newly created file
    // or folder: under 022 a requested 0777 becomes 0755 and 0666 becomes 0644. Without a fixed
    // value the mode checks below would depend on the shell that started the tests.
    previous_umask_ = ::umask(022);
  }
  void TearDown() override {
    ::umask(previous_umask_);
    TempWorkspace::TearDown();
  }
  // The project folder is filled in only when the caller left it empty, which lets a test open a
  // session on another project. The clock is overwritten in any case, so a value set for `now` in
  // the options has no effect.
  std::shared_ptr<WriteSession> Open(WriteSessionOptions options = {}) {
    if (options.project_dir.empty()) options.project_dir = project_;
    options.now = FixedNow();
    auto session = NewWriteSession(std::move(options));
    EXPECT_TRUE(session);
    return *session;
  }
  // stat follows symbolic links, so a linked path reports the mode of its target. The mask drops
  // the file type bits and keeps the permission, setuid, setgid and sticky bits.
  static unsigned ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
  }
  // Flattens each manifest entry to "action path" in manifest order, so one vector comparison
  // checks the actions, the paths and their sequence together.
  static std::vector<std::string> ActionsOf(const WriteSession& session) {
    std::vector<std::string> actions;
    for (const ManifestEntry& entry : session.manifest().files) actions.push_back(entry.action + " " + entry.path);
    return actions;
  }

  mode_t previous_umask_ = 022;
};

TEST_F(WriterTest, ASessionDecidesAndRecordsWhatGoesThroughItsWriter) {
  WriteAll(P("config.json"), "{}\n");
  // Force is given to the session, while each call below passes false. The session's own setting
  // is enough for the existing config.json to be replaced.
  auto session = Open({.force = true});
  Writer& writer = *session;
  ASSERT_TRUE(writer.EnsureDir(P("agents"), false));
  EXPECT_EQ(*writer.WriteFile(P("agents/dev.md"), "dev\n", false), P("agents/dev.md"));
  EXPECT_EQ(*writer.WriteFile(P("config.json"), "{\"a\":1}\n", false), P("config.json"));
  EXPECT_EQ(ActionsOf(*session),
            (std::vector<std::string>{"create-directory agents", "create-file agents/dev.md", "replace config.json"}));
  EXPECT_EQ(ReadAll(P("config.json")), "{\"a\":1}\n");
  EXPECT_FALSE(writer.DryRun());
  EXPECT_TRUE(Open({.dry_run = true})->DryRun());
}

TEST_F(WriterTest, AFileAskedForInsideARenamedFolderLandsInTheNewFolder) {
  // A file stands where the hooks folder belongs: without a resolver the
  // session makes a renamed folder beside it, and later writes follow.
  WriteAll(P("hooks"), "arquivo do usuário\n");
  auto session = Open();
  Writer& writer = *session;
  ASSERT_TRUE(writer.EnsureDir(P("hooks"), false));
  auto landed = writer.WriteFile(P("hooks/boot.sh"), "echo oi\n", false);
  ASSERT_TRUE(landed) << landed.error().message();
  // The caller asked for hooks/boot.sh, so the returned path is the only way for it to learn where
  // the file went. Code that goes on using the requested path would miss it.
  EXPECT_EQ(*landed, P("hooks.zelvo-new-1/boot.sh"));
  EXPECT_EQ(ReadAll(*landed), "echo oi\n");
  EXPECT_EQ(ReadAll(P("hooks")), "arquivo do usuário\n");
}

TEST_F(WriterTest, APreservedFolderIsAnAnswerNotAFailure) {
  MakeDirWithChild(P("agents"));
  auto resolver = std::make_shared<ScriptedResolver>();
  // One answer for each of the two folder requests below. The session asks again the second time
  // instead of remembering the first preserve, and the final check proves that both answers were
  // consumed.
  resolver->dir_answers.emplace_back(StrategyPreserve);
  resolver->dir_answers.emplace_back(StrategyPreserve);
  auto session = Open({.resolver = resolver});
  auto ensured = session->EnsureDir(P("agents"), false);
  ASSERT_FALSE(ensured);
  EXPECT_TRUE(Is(ensured.error(), ErrSkipped));
  // The helper turns the skip error into a successful result holding false. Callers therefore have
  // two things to test: whether the call failed, and whether the folder may be written to.
  auto writable = EnsureWritableDir(*session, P("agents"), false);
  ASSERT_TRUE(writable);
  EXPECT_FALSE(*writable);
  EXPECT_TRUE(resolver->AllAnswersUsed());
}

TEST_F(WriterTest, ThePlainWriterCreatesFoldersWithTheirParents) {
  PlainWriter plain;
  ASSERT_TRUE(plain.EnsureDir(P("a/b/c"), false));
  EXPECT_TRUE(IsDirectory(P("a/b/c")));
  EXPECT_EQ(ModeOf(P("a")), 0755u);
  EXPECT_EQ(ModeOf(P("a/b/c")), 0755u);
  ASSERT_TRUE(plain.EnsureDir(P("a/b/c"), true)) << "an existing folder is fine";
  EXPECT_EQ(*EnsureWritableDir(plain, P("a/b/c"), false), true);
  EXPECT_FALSE(Exists(P(".zelvo")));

  WriteAll(P("x"), "arquivo\n");
  auto blocked = plain.EnsureDir(P("x/y"), false);
  ASSERT_FALSE(blocked);
  // The error names x, the component that blocked the path, and not the requested x/y.
  EXPECT_EQ(blocked.error().message(), "mkdir " + P("x") + ": Not a directory");
  EXPECT_EQ(ReadAll(P("x")), "arquivo\n");
}

TEST_F(WriterTest, ThePlainWriterKeepsAnExistingFileUnlessForced) {
  PlainWriter plain;
  EXPECT_EQ(*plain.WriteFile(P("x/y/novo.md"), "primeiro\n", false), P("x/y/novo.md"));
  EXPECT_EQ(ReadAll(P("x/y/novo.md")), "primeiro\n");
  EXPECT_EQ(ModeOf(P("x/y/novo.md")), 0644u);
  EXPECT_EQ(ModeOf(P("x/y")), 0755u);

  // Keeping the old file still counts as success and returns its path, so a returned path doesn't
  // prove that the new content was written.
  EXPECT_EQ(*plain.WriteFile(P("x/y/novo.md"), "segundo\n", false), P("x/y/novo.md"));
  EXPECT_EQ(ReadAll(P("x/y/novo.md")), "primeiro\n") << "kept without force";

  // The new text is 2 bytes against the 9 of "primeiro\n", so an overwrite without truncation
  // would leave a visible tail of the old text.
  ASSERT_TRUE(plain.WriteFile(P("x/y/novo.md"), "3\n", true));
  EXPECT_EQ(ReadAll(P("x/y/novo.md")), "3\n") << "forced writes truncate";
  EXPECT_FALSE(Exists(P(".zelvo")));
  EXPECT_FALSE(plain.DryRun());
}

TEST_F(WriterTest, ThePlainWriterAlwaysRewritesConfigurationFilesThroughTheirLinks) {
  PlainWriter plain;
  // A settings file linked from a dotfiles folder, private to its owner.
  const std::string real = root_ + "/dotfiles/settings.json";
  WriteAll(real, "{}\n");
  ::chmod(real.c_str(), 0600);
  std::filesystem::create_symlink(real, P("settings.json"));
  // Force is false, yet the content changes: this call rewrites where WriteFile would keep the
  // file. The checks that follow show it writes into the link's target, leaving the link in place
  // and the 0600 mode as it was.
  EXPECT_EQ(*plain.WriteConfigFile(P("settings.json"), "{\"a\":1}\n", false), P("settings.json"));
  EXPECT_EQ(ReadAll(real), "{\"a\":1}\n");
  EXPECT_EQ(ModeOf(real), 0600u);
  EXPECT_TRUE(std::filesystem::is_symlink(P("settings.json")));

  ASSERT_TRUE(plain.WriteConfigFile(P("novo/config.toml"), "x = 1\n", false));
  EXPECT_EQ(ModeOf(P("novo/config.toml")), 0644u);
  ASSERT_TRUE(plain.WriteConfigFile(P("conta.json"), "{}\n", false, 0600));
  EXPECT_EQ(ModeOf(P("conta.json")), 0600u);
  EXPECT_FALSE(Exists(P(".zelvo")));
}

TEST_F(WriterTest, ASessionGivesTheNewFileModeOnlyToAFileItCreated) {
  WriteAll(P("antigo.json"), "{}\n");
  ::chmod(P("antigo.json").c_str(), 0644);
  auto session = Open();
  ASSERT_TRUE(session->WriteConfigFile(P("conta.json"), "{}\n", true, 0600));
  // This file already exists, so the 0600 argument is ignored and its 0644 stays, although force
  // lets the content change.
  ASSERT_TRUE(session->WriteConfigFile(P("antigo.json"), "{\"a\":1}\n", true, 0600));
  ASSERT_TRUE(session->WriteConfigFile(P("aberto.json"), "{}\n", true));
  EXPECT_EQ(ModeOf(P("conta.json")), 0600u);
  EXPECT_EQ(ModeOf(P("antigo.json")), 0644u);
  EXPECT_EQ(ModeOf(P("aberto.json")), 0644u);

  // Without force a session keeps a different configuration file.
  EXPECT_EQ(*session->WriteConfigFile(P("antigo.json"), "{\"b\":2}\n", false), P("antigo.json"));
  EXPECT_EQ(ReadAll(P("antigo.json")), "{\"a\":1}\n");

  auto dry = Open({.dry_run = true});
  ASSERT_TRUE(dry->WriteConfigFile(P("seco.json"), "{}\n", true, 0600));
  EXPECT_FALSE(Exists(P("seco.json")));
}

// Each thread writes through its own writer: a session on one thread never
// receives what another thread writes, whether through its own session or
// through a plain writer.
TEST_F(WriterTest, TwoThreadsWriteIndependentlyThroughTheirOwnWriters) {
  constexpr int kFiles = 40;
  auto first = Open();
  auto second = Open();
  std::vector<std::string> plain_paths;
  // Each thread reports through its own flag and stops at its first failure. The flags are read
  // only after the joins, which make the threads' writes visible to the test.
  auto write_many = [&](Writer& writer, const std::string& folder, bool* ok) {
    *ok = static_cast<bool>(writer.EnsureDir(P(folder), false));
    for (int i = 0; i < kFiles && *ok; ++i) {
      *ok = static_cast<bool>(writer.WriteFile(P(folder + "/" + std::to_string(i) + ".md"), folder + "\n", false));
    }
  };
  bool first_ok = false, second_ok = false, plain_ok = false;
  PlainWriter plain;
  // std::thread copies its arguments, so std::ref is needed to hand over the writer itself.
  std::thread one(write_many, std::ref(static_cast<Writer&>(*first)), "um", &first_ok);
  std::thread two(write_many, std::ref(static_cast<Writer&>(*second)), "dois", &second_ok);
  std::thread three(write_many, std::ref(static_cast<Writer&>(plain)), "tres", &plain_ok);
  one.join();
  two.join();
  three.join();
  ASSERT_TRUE(first_ok && second_ok && plain_ok);

  for (const auto& [session, folder] : {std::pair{first, std::string("um")}, std::pair{second, std::string("dois")}}) {
    SCOPED_TRACE(folder);
    const auto& files = session->manifest().files;
    // One entry for the folder plus one for each file: 40 + 1 = 41. A write that strayed into the
    // other session would change both counts.
    ASSERT_EQ(files.size(), static_cast<std::size_t>(kFiles + 1));
    for (const ManifestEntry& entry : files) EXPECT_TRUE(entry.path.starts_with(folder)) << entry.path;
  }
  // The plain writer has no manifest to inspect, so its work is checked on disk.
  for (int i = 0; i < kFiles; ++i) EXPECT_EQ(ReadAll(P("tres/" + std::to_string(i) + ".md")), "tres\n");
}

// A step that opens a session of its own inside another operation leaves the
// caller's writer exactly as it was: nothing was swapped, so nothing needs
// restoring, and the caller keeps recording after the step returns.
TEST_F(WriterTest, ANestedSessionLeavesTheCallersWriterAlone) {
  auto outer = Open();
  Writer& writer = *outer;
  ASSERT_TRUE(writer.WriteFile(P("antes.md"), "antes\n", false));
  {
    const std::string nested_project = root_ + "/outro";
    std::filesystem::create_directories(nested_project);
    auto inner = Open({.project_dir = nested_project});
    ASSERT_TRUE(inner->WriteFile(nested_project + "/dentro.md", "dentro\n", false));
    ASSERT_TRUE(inner->Finish());
    // Paths are relative to the session's own project: the entry is dentro.md, not
    // outro/dentro.md. The manifest can still be read after Finish.
    EXPECT_EQ(ActionsOf(*inner), (std::vector<std::string>{"create-file dentro.md"}));
  }
  ASSERT_TRUE(writer.WriteFile(P("depois.md"), "depois\n", false));
  EXPECT_EQ(ActionsOf(*outer), (std::vector<std::string>{"create-file antes.md", "create-file depois.md"}));

  // A plain step in between records nothing anywhere.
  PlainWriter plain;
  ASSERT_TRUE(plain.WriteFile(P("solto.md"), "solto\n", false));
  ASSERT_TRUE(writer.WriteFile(P("fim.md"), "fim\n", false));
  EXPECT_EQ(ActionsOf(*outer).back(), "create-file fim.md");
  // Three entries for antes.md, depois.md and fim.md. solto.md lies in the same project but went
  // through the plain writer, so it isn't counted.
  EXPECT_EQ(outer->manifest().files.size(), 3u);
}

}  // namespace
}  // namespace zelvo::write::write_testing
