// The template data: the setup's fields by name plus today's date.
#include <regex>

#include <gtest/gtest.h>

#include "templates/data.hpp"
#include "templates/engine.hpp"

namespace zelvo::templates {
namespace {

config::Setup FullSetup() {
  config::Setup setup;
  setup.SupervisorName = "Su";
  setup.TechLeadName = "Te";
  setup.OrchestratorName = "Or";
  setup.BackendName = "Ba";
  setup.FrontendName = "Fr";
  setup.ArchitectName = "Ar";
  setup.QAName = "Qa";
  setup.KnowledgeName = "Kn";
  setup.BootloaderName = "Bo";
  setup.VaultPath = "/v";
  setup.Agent = config::AgentChoice("codex");
  setup.MCPFilesystem = true;
  setup.MCPMemory = false;
  setup.ProjectDir = "/p";
  return setup;
}

TEST(Data, EveryFieldIsAPlaceholderUnderItsName) {
  Data data = NewData(FullSetup());
  data.Date = "2026-01-02";
  auto out = ExecuteTemplate(
      "t",
      "{{.SupervisorName}} {{.TechLeadName}} {{.OrchestratorName}} {{.BackendName}} "
      "{{.FrontendName}} {{.ArchitectName}} {{.QAName}} {{.KnowledgeName}} {{.BootloaderName}} "
      "{{.VaultPath}} {{.Agent}} {{.MCPFilesystem}} {{.MCPMemory}} {{.ProjectDir}} {{.Date}}",
      ToJSON(data));
  ASSERT_TRUE(out) << out.error().message();
  EXPECT_EQ(*out, "Su Te Or Ba Fr Ar Qa Kn Bo /v codex true false /p 2026-01-02");
  EXPECT_EQ(ToJSON(data).size(), 15u);
}

TEST(Data, DateIsTheLocalDate) {
  EXPECT_TRUE(std::regex_match(NewData(FullSetup()).Date, std::regex(R"(\d{4}-\d{2}-\d{2})")));
  utils::TimePoint moment = utils::Clock::from_time_t(1767323045);  // 2026-01-02 03:04:05 UTC
  Data data = NewData(FullSetup(), moment);
  EXPECT_EQ(data.Date, utils::FormatDate(moment));
  EXPECT_EQ(data.SupervisorName, "Su");
  EXPECT_EQ(data.Agent.String(), "codex");
}

}  // namespace
}  // namespace zelvo::templates
