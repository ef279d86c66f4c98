// The template data: the setup's fields by name plus today's date.
#include <regex>

#include <gtest/gtest.h>

#include "templates/data.hpp"
#include "templates/engine.hpp"

namespace zelvo::templates {
namespace {

// Each text value is different and the two booleans are opposite, so a field filled from the wrong
// source shows up in the rendered line.
config::Setup FullSetup() {
  config::Setup setup;
  setup.supervisor_name = "Su";
  setup.tech_lead_name = "Te";
  setup.orchestrator_name = "Or";
  setup.backend_name = "Ba";
  setup.frontend_name = "Fr";
  setup.architect_name = "Ar";
  setup.qa_name = "Qa";
  setup.knowledge_name = "Kn";
  setup.bootloader_name = "Bo";
  setup.vault_path = "/v";
  setup.agent = config::AgentChoice("codex");
  setup.mcp_filesystem = true;
  setup.mcp_memory = false;
  setup.project_dir = "/p";
  return setup;
}

TEST(Data, EveryFieldIsAPlaceholderUnderItsName) {
  Data data = NewData(FullSetup());
  // NewData fills in today's date; a fixed one replaces it so the expected text stays the same
  // from day to day.
  data.date = "2026-01-02";
  auto out = ExecuteTemplate(
      "t",
      "{{.SupervisorName}} {{.TechLeadName}} {{.OrchestratorName}} {{.BackendName}} "
      "{{.FrontendName}} {{.ArchitectName}} {{.QAName}} {{.KnowledgeName}} {{.BootloaderName}} "
      "{{.VaultPath}} {{.Agent}} {{.MCPFilesystem}} {{.MCPMemory}} {{.ProjectDir}} {{.Date}}",
      ToJSON(data));
  ASSERT_TRUE(out) << out.error().message();
  EXPECT_EQ(*out, "Su Te Or Ba Fr Ar Qa Kn Bo /v codex true false /p 2026-01-02");
  // The template above has 15 placeholders, so a key added to ToJSON without a placeholder there
  // fails here.
  EXPECT_EQ(ToJSON(data).size(), 15u);
}

TEST(Data, DateIsTheLocalDate) {
  EXPECT_TRUE(std::regex_match(NewData(FullSetup()).date, std::regex(R"(\d{4}-\d{2}-\d{2})")));
  utils::TimePoint moment = utils::Clock::from_time_t(1767323045);  // 2026-01-02 03:04:05 UTC
  Data data = NewData(FullSetup(), moment);
  // Compared with FormatDate and not with a literal: in a zone more than about three hours behind
  // UTC this moment is still 2026-01-01.
  EXPECT_EQ(data.date, utils::FormatDate(moment));
  EXPECT_EQ(data.supervisor_name, "Su");
  EXPECT_EQ(data.agent.String(), "codex");
}

}  // namespace
}  // namespace zelvo::templates
