// Rendering single files of a tree and writing them.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "embedded/assets.hpp"
#include "templates/render.hpp"
#include "templates/template_syntax.hpp"
#include "test_tree.hpp"

namespace zelvo::templates {
namespace {

using zelvo::testdata::TempDirTest;
using zelvo::testdata::ReadDisk;
using zelvo::testdata::SampleData;
using zelvo::testdata::TestFiles;

// The expected text joins the supervisor name from the default setup with the vault path that
// SampleData sets.
TEST(Render, RendersATemplate) {
  auto out = Render(TestFiles(), "copy/x.md.tmpl", SampleData());
  ASSERT_TRUE(out) << out.error().message();
  EXPECT_EQ(*out, "Olá Vael, o vault fica em /home/u/Cofre.\n");
}

// Only a path ending in .tmpl goes through the engine. Both files here contain double braces that
// would otherwise be read as actions, and bytes.bin also has a NUL byte.
TEST(Render, ReturnsOtherFilesUnchangedDoubleBracesIncluded) {
  for (std::string path : {"copy/verbatim.md", "bytes.bin"}) {
    auto out = Render(TestFiles(), path, SampleData());
    ASSERT_TRUE(out) << out.error().message();
    EXPECT_EQ(*out, *TestFiles().ReadFile(path)) << path;
  }
}

TEST(Render, AcceptsAnyJSONData) {
  // Just the two keys that this template uses are given: data needs no keys beyond those the text
  // refers to.
  auto out = RenderAny(TestFiles(), "copy/x.md.tmpl",
                       utils::Json{{"SupervisorName", "S"}, {"VaultPath", "V"}});
  ASSERT_TRUE(out) << out.error().message();
  EXPECT_EQ(*out, "Olá S, o vault fica em V.\n");
}

TEST(Render, NamesTheTemplateByItsLastElement) {
  auto out = Render(TestFiles(), "broken/b.md.tmpl", SampleData());
  ASSERT_FALSE(out);
  // The folder "broken/" is absent from the name in the message, although the path passed in has
  // it.
  EXPECT_EQ(out.error().message(),
            "template: b.md.tmpl:1:10: executing \"b.md.tmpl\" at <.CampoInexistente>: "
            "can't evaluate field CampoInexistente");
}

TEST(Render, AMissingFileIsTheReadError) {
  auto out = Render(TestFiles(), "copy/nada.md.tmpl", SampleData());
  ASSERT_FALSE(out);
  // The file system's own message comes through unchanged, with the full path and no "template:"
  // prefix.
  EXPECT_EQ(out.error().message(), "open copy/nada.md.tmpl: file does not exist");
}

TEST(Render, WithoutTemplateSuffixRemovesOneEnding) {
  EXPECT_EQ(WithoutTemplateSuffix("x.md.tmpl"), "x.md");
  // A single ending is removed per call, so a doubled one leaves a name that still ends in .tmpl.
  EXPECT_EQ(WithoutTemplateSuffix("x.tmpl.tmpl"), "x.tmpl");
  EXPECT_EQ(WithoutTemplateSuffix("y.md"), "y.md");
  EXPECT_EQ(WithoutTemplateSuffix(".tmpl"), "");
}

using WriteRenderedTest = TempDirTest;

TEST_F(WriteRenderedTest, WritesTheRenderedText) {
  // The test folder starts empty, so this also requires the missing parent folder "a" to be
  // created on the way.
  ASSERT_TRUE(WriteRendered(plain_, TestFiles(), "copy/x.md.tmpl", Path("a/x.md"), false, SampleData()));
  EXPECT_EQ(ReadDisk(Path("a/x.md")), "Olá Vael, o vault fica em /home/u/Cofre.\n");
}

TEST_F(WriteRenderedTest, WritesNothingWhenRenderingFails) {
  // Force is on, and still no file appears: rendering has to succeed before anything is created at
  // the target.
  auto written = WriteRendered(plain_, TestFiles(), "broken/b.md.tmpl", Path("b.md"), true, SampleData());
  ASSERT_FALSE(written);
  EXPECT_FALSE(std::filesystem::exists(Path("b.md")));
}

TEST_F(WriteRenderedTest, KeepsAnExistingFileUnlessForced) {
  // The temporary stream closes at the end of this statement, so the text is on disk before
  // WriteRendered looks at the file.
  std::ofstream(Path("x.md")) << "meu texto\n";
  // Keeping the existing file counts as success; the caller gets no error for a file that was left
  // alone.
  ASSERT_TRUE(WriteRendered(plain_, TestFiles(), "copy/x.md.tmpl", Path("x.md"), false, SampleData()));
  EXPECT_EQ(ReadDisk(Path("x.md")), "meu texto\n");
  ASSERT_TRUE(WriteRendered(plain_, TestFiles(), "copy/x.md.tmpl", Path("x.md"), true, SampleData()));
  EXPECT_EQ(ReadDisk(Path("x.md")), "Olá Vael, o vault fica em /home/u/Cofre.\n");
}

// The real asset tree.

TEST(AssetTemplates, TheSnapshotTemplateIsCopiedWithItsDoubleBraces) {
  // Without a file system argument, Render reads from the embedded assets.
  auto out = Render("vault/AI/Memory/snapshots/_template.md", SampleData());
  ASSERT_TRUE(out) << out.error().message();
  EXPECT_EQ(*out, *embedded::Files().ReadFile("vault/AI/Memory/snapshots/_template.md"));
  // Makes sure the asset still has double braces; without them the comparison above would say
  // nothing about copying them.
  EXPECT_THAT(*out, ::testing::HasSubstr("{{"));
}

TEST(AssetTemplates, EverySetupTemplateRendersWithTheSetupData) {
  // The Codex agent files and the bootstrap prompts have data of their own.
  for (std::string path : {"claude/CLAUDE.md.tmpl", "claude/commands/team.md.tmpl", "codex/AGENTS.md.tmpl",
                           "codex/root-AGENTS.md.tmpl", "prompts/RFC.md.tmpl"}) {
    auto out = Render(path, SampleData());
    ASSERT_TRUE(out) << path << ": " << out.error().message();
    // An unknown field is already an error, so this check is for placeholders that reach the
    // output as plain text.
    EXPECT_THAT(*out, ::testing::Not(::testing::HasSubstr("{{."))) << path;
  }
}


// Every file of the tree below `dir`, depth first, and the number of folders.
void Walk(const embedded::FileSystem& files, const std::string& dir, std::vector<std::string>& paths,
          int& folders) {
  auto entries = files.ReadDir(dir);
  // A fatal assertion needs a function returning void, which is why the results go out through
  // references. It leaves only the current call, so the callers up the recursion go on with their
  // other entries.
  ASSERT_TRUE(entries) << entries.error().message();
  for (const embedded::Entry& entry : *entries) {
    // At the root no slash is put in front, because the file system does not find paths such as
    // "/claude".
    std::string path = dir.empty() ? entry.name : dir + "/" + entry.name;
    if (entry.is_dir) {
      // A folder is counted when met as an entry of its parent, so the starting folder is not in
      // the number.
      ++folders;
      Walk(files, path, paths, folders);
    } else {
      paths.push_back(path);
    }
  }
}

TEST(AssetTemplates, TheTreeHasItsThirteenFoldersAndFortyOneFiles) {
  std::vector<std::string> paths;
  int folders = 0;
  Walk(embedded::Files(), "", paths, folders);
  // These are exact counts: adding or removing an asset means changing them here.
  EXPECT_EQ(folders, 13);
  EXPECT_EQ(paths.size(), 41u);
  for (std::string path : {"claude/settings.json", "claude/hooks/session-start.sh", "codex/agents/qa.toml.tmpl",
                           "prompts/bootstrap/06-memory-learnings.md.tmpl", "vault/AI/Memory/timeline.md"}) {
    EXPECT_TRUE(embedded::Files().Exists(path)) << path;
  }
}

TEST(AssetTemplates, EveryTemplateOfTheTreeParses) {
  std::vector<std::string> paths;
  int folders = 0;
  Walk(embedded::Files(), "", paths, folders);
  for (const std::string& path : paths) {
    if (!path.ends_with(".tmpl")) continue;
    // Parsing alone needs no data, so templates with data of their own are covered too; a wrong
    // field name is not noticed here. The full path serves as the template name, so a failure
    // tells which file it is.
    auto parsed = ParseTemplate(path, *embedded::Files().ReadFile(path));
    EXPECT_TRUE(parsed) << parsed.error().message();
  }
}

TEST(AssetTemplates, TheCodexAgentTemplatesTakeTheirThreeLiterals) {
  // The values arrive with their quotes already on. The template inserts them as they are, so
  // "vael" with its quotes lands directly after "name = ".
  utils::Json literals{{"NameLiteral", "\"vael\""}, {"DescriptionLiteral", "\"d\""},
                       {"DeveloperInstructionsLiteral", "\"i\""}};
  auto out = RenderAny("codex/agents/supervisor.toml.tmpl", literals);
  ASSERT_TRUE(out) << out.error().message();
  EXPECT_EQ(*out, "name = \"vael\"\ndescription = \"d\"\ndeveloper_instructions = \"i\"\n");
}

}  // namespace
}  // namespace zelvo::templates
