// A whole bootstrap run in-process: the runtime is the edges' runner's, and
// every time the session, the prompt and the notes name is the edges' clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../support/fake_process_runner.hpp"
#include "../support/files.hpp"
#include "../support/fixed_clock.hpp"
#include "../support/scoped_env.hpp"
#include "bootstrap/request.hpp"
#include "bootstrap/run.hpp"
#include "config/setup.hpp"

namespace zelvo::bootstrap {
namespace {

using zelvo::testing::FakeRunner;
using zelvo::testing::FixedClock;
using zelvo::testing::ReadAll;
using zelvo::testing::TempFolder;
using zelvo::testing::WriteAll;

TEST(BootstrapOnEdges, TheRuntimeAndTheTimesComeFromTheEdges) {
  TempFolder root("bs-edges");
  const std::string project = root / "projeto";
  const std::string vault = root / "vault";
  WriteAll(project + "/main.go", "package main\n");
  std::filesystem::create_directories(vault);
  // No cloud session: the run goes without cloud agents and asks no service.
  const edges::Environment no_session(
      edges::Environment::Variables{{"ZELVO_CLOUD_SESSION_FILE", root / "sem-sessao.json"}});

  auto runner = std::make_shared<FakeRunner>();
  runner->Install("claude", {.out = "# Arquitetura\n\nCamadas do projeto.\n", .err = "lendo arquivos\n"});
  // A fixed moment unlike the machine's own time: finding it in the output shows that the time
  // came from the clock passed in.
  const utils::TimePoint fixed = *utils::ParseRFC3339("2031-05-06T07:08:09Z");
  const edges::EngineEdges edges{runner, std::make_shared<FixedClock>(fixed), no_session};

  config::Setup setup = config::DefaultSetup(project);
  setup.vault_path = vault;
  BootstrapRequest request;
  request.project_path = project;
  request.project_name = "Loja";
  request.runtime_asked = "claude";
  // Each item is written out, with only "architecture" on, so no default can switch on another
  // phase.
  for (const std::string& key : BootstrapItemKeys()) request.items[key] = key == "architecture";
  auto ran = RunBootstrap(Context::Background(), edges, project, setup, request, nullptr);
  ASSERT_TRUE(ran) << ran.error().message();

  const auto started = runner->Started();
  // Without this check, a run that started no process would pass the loop below without testing
  // anything.
  ASSERT_FALSE(started.empty());
  bool prompt_dated = false;
  for (const utils::ProcessSpec& run : started) {
    EXPECT_EQ(run.program, "/fake/bin/claude") << "every phase runs the runtime the runner found";
    EXPECT_EQ(run.working_dir, project);
    // The prompt reaches the runtime on standard input. The check must stop the test here, because
    // the search below reads the optional's value.
    ASSERT_TRUE(run.stdin_text.has_value());
    // One dated prompt among the runs is enough, so the flag gathers the result over the loop and
    // is checked after it.
    prompt_dated = prompt_dated || run.stdin_text->find(utils::FormatRFC3339(fixed)) != std::string::npos;
  }
  EXPECT_TRUE(prompt_dated) << "the inventory's prompt names the edges' time";

  const std::string record = project + "/.zelvo/bootstrap/session-" + utils::FormatSessionID(fixed) + ".json";
  ASSERT_TRUE(std::filesystem::exists(record)) << "the session id is the edges' time";
  const std::string saved = ReadAll(record);
  // Both times are the same because the fixed clock does not advance during the run; under a real
  // clock they could differ.
  EXPECT_NE(saved.find("\"started_at\": \"" + utils::FormatRFC3339(fixed) + "\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"updated_at\": \"" + utils::FormatRFC3339(fixed) + "\""), std::string::npos) << saved;

  bool snapshot_dated = false;
  // The whole vault is searched, so the test fixes the note's name but not its folder. The name
  // ends in the project's slug, "loja" for "Loja".
  for (const auto& entry : std::filesystem::recursive_directory_iterator(vault)) {
    const std::string name = entry.path().filename().string();
    snapshot_dated = snapshot_dated || name == utils::FormatDate(fixed) + "-bootstrap-loja.md";
  }
  EXPECT_TRUE(snapshot_dated) << "the snapshot note is dated by the edges' clock";
}

}  // namespace
}  // namespace zelvo::bootstrap
