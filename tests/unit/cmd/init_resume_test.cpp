// Resume files of an interrupted init: what is read from them and every way
// a resume id or file can be wrong.
#include <filesystem>
#include <fstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../support/scoped_env.hpp"
#include "cmd/init_resume.hpp"

namespace zelvo::cmd {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The temporary folder plays the project folder. A resume file lives in its .zelvo/resume folder
// under the name of its id, so Write and LoadInitResume meet through the id alone.
class InitResumeTest : public ::testing::Test {
 protected:
  InitResumeTest() : folder_("zelvo-resume") {}

  // The parent folders are made first because an ofstream does not create them. Writing the same
  // id again replaces the earlier content, and the file is closed before the function returns.
  std::string Write(const std::string& id, const std::string& content) {
    std::string path = folder_.path() + "/.zelvo/resume/" + id + ".json";
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << content;
    return path;
  }

  testing::TempFolder folder_;
};

TEST_F(InitResumeTest, ReadsEveryMember) {
  // The setup and the options share some names but hold opposite values: mcp_filesystem is false
  // in one and true in the other, and the agent is codex while the runtime is claude. Reading a
  // member from the wrong object would therefore show below.
  Write("20260101-101010", R"({
    "id": "20260101-101010",
    "created_at": "2026-01-01T10:10:10Z",
    "project_dir": "/outro/projeto",
    "stage": "install",
    "setup": {"supervisor_name": "Aurora", "vault_path": "/v", "agent": "codex", "mcp_filesystem": false,
              "mcp_memory": true},
    "options": {"runtime": "claude", "force": true, "safe": false, "dry_run": true, "skip_install": true,
                "verbose": true, "mcp_filesystem": true, "mcp_memory": false},
    "pending": ["codex", "mcp"]
  })");
  auto state = LoadInitResume(folder_.path(), "20260101-101010");
  ASSERT_TRUE(state.has_value()) << state.error().message();
  EXPECT_EQ(state->id, "20260101-101010");
  EXPECT_EQ(state->created_at, "2026-01-01T10:10:10Z");
  // The folder named in the file wins over the one the file was found in.
  EXPECT_EQ(state->project_dir, "/outro/projeto");
  EXPECT_EQ(state->stage, "install");
  EXPECT_EQ(state->setup.supervisor_name, "Aurora");
  EXPECT_EQ(state->setup.vault_path, "/v");
  EXPECT_EQ(state->setup.agent.String(), "codex");
  EXPECT_FALSE(state->setup.mcp_filesystem);
  EXPECT_TRUE(state->setup.mcp_memory);
  EXPECT_EQ(state->setup.tech_lead_name, "") << "the setup is taken as it stands, without defaults";
  EXPECT_EQ(state->options.runtime, "claude");
  EXPECT_TRUE(state->options.force);
  EXPECT_FALSE(state->options.safe);
  EXPECT_TRUE(state->options.dry_run);
  EXPECT_TRUE(state->options.skip_install);
  EXPECT_TRUE(state->options.verbose);
  EXPECT_TRUE(state->options.mcp_filesystem);
  EXPECT_FALSE(state->options.mcp_memory);
  EXPECT_THAT(state->pending, ElementsAre("codex", "mcp"));
}

TEST_F(InitResumeTest, BlankProjectFolderIsTheCurrentOne) {
  // A missing member, a blank string and null are treated alike: each gives the folder passed to
  // LoadInitResume. A null options object likewise leaves force false instead of being a type
  // error.
  for (const char* content : {"{}", R"({"project_dir": "  "})", R"({"project_dir": null, "options": null})"}) {
    Write("vazio", content);
    auto state = LoadInitResume(folder_.path(), "vazio");
    ASSERT_TRUE(state.has_value()) << content << ": " << state.error().message();
    EXPECT_EQ(state->project_dir, folder_.path()) << content;
    EXPECT_FALSE(state->options.force);
  }
}

TEST_F(InitResumeTest, BadIdsAndFiles) {
  const std::string resume_dir = folder_.path() + "/.zelvo/resume/";
  // From here each file breaks one thing: cut-off JSON, a top level that is not an object, then a
  // wrong type in options, inside options, in pending and inside setup.
  Write("quebrado", "{ \"id\": ");
  Write("lista", "[1, 2]");
  Write("opcoes", R"({"options": "force"})");
  Write("tipo", R"({"options": {"dry_run": "sim"}})");
  Write("pendente", R"({"pending": "codex"})");
  Write("setup", R"({"setup": {"vault_path": ["/v"]}})");
  // A folder with the name of a resume file exists but cannot be read as one, so it must end in an
  // error too.
  std::filesystem::create_directories(resume_dir + "pasta.json");
  // Only the start of the message is compared, because the end of some, such as a JSON syntax
  // error, is not fixed by this test.
  struct Case {
    std::string id;
    std::string message_start;
  };
  // Ids are judged before a path is made from them: "../fora" joined to the resume folder would
  // name .zelvo/fora.json, outside it. That is why the messages for bad ids carry the id alone,
  // while those for bad contents carry the full path of the file.
  const Case cases[] = {
      {"", "id de resume é obrigatório"},
      {" \t", "id de resume é obrigatório"},
      {"../fora", "id de resume inválido: ../fora"},
      {"a/b", "id de resume inválido: a/b"},
      {"..", "id de resume inválido: .."},
      {"sumido", ""},
      {"pasta", ""},
      {"quebrado", "arquivo de resume inválido " + resume_dir + "quebrado.json: "},
      {"lista", "arquivo de resume inválido " + resume_dir + "lista.json: esperado um objeto JSON"},
      {"opcoes", "arquivo de resume inválido " + resume_dir + "opcoes.json: campo \"options\" deve ser um objeto"},
      {"tipo", "arquivo de resume inválido " + resume_dir + "tipo.json: campo \"dry_run\" com tipo inválido"},
      {"pendente", "arquivo de resume inválido " + resume_dir + "pendente.json: campo \"pending\" com tipo inválido"},
      {"setup", "arquivo de resume inválido " + resume_dir + "setup.json: campo \"vault_path\""},
  };
  for (const Case& c : cases) {
    auto state = LoadInitResume(folder_.path(), c.id);
    ASSERT_FALSE(state.has_value()) << c.id;
    EXPECT_THAT(state.error().message(), StartsWith(c.message_start)) << c.id;
    // An empty start matches any message, so for the absent file and the folder this check does
    // the work: the error has to name the file concerned.
    if (c.message_start.empty()) {
      EXPECT_THAT(state.error().message(), HasSubstr(c.id + ".json")) << c.id;
    }
  }
}

}  // namespace
}  // namespace zelvo::cmd
