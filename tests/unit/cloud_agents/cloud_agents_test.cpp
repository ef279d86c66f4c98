/*
 * Checks how cloud agents are selected for a phase, written into a prompt, loaded and cached.
 * Selection and formatting are called directly with agents built in memory, and order and exact
 * text are compared. Loading runs with an environment that names an absent session file and a
 * transport that fails, so it has to end disabled without a service. The cache test writes to a
 * temporary project folder and then inspects the names, permissions and manifest on disk.
 */
#include "cloud_agents/cloud_agents.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "../support/fake_http_transport.hpp"
#include "../support/files.hpp"
#include "../support/scoped_env.hpp"

namespace zelvo::cloud_agents {
namespace {

cloud::CloudAgentDetail Agent(std::string slug, std::string phase = {}) {
  cloud::CloudAgentDetail agent;
  agent.slug = std::move(slug);
  agent.phase = std::move(phase);
  return agent;
}

// Keeps the order and the spelling of the slugs, so a comparison also shows which of two
// duplicates was kept.
std::vector<std::string> Slugs(const std::vector<cloud::CloudAgentDetail>& agents) {
  std::vector<std::string> slugs;
  for (const auto& a : agents) slugs.push_back(a.slug);
  return slugs;
}

TEST(CloudAgentsSelection, ByRolePhaseAndFallback) {
  const CloudAgentPhase five{"phase-5", 5, "Fase 5 — ADRs"};
  EXPECT_EQ(Slugs(SelectBootstrapCloudAgents(five, {Agent("supervisor"), Agent("arquiteto"), Agent("qa")})),
            (std::vector<std::string>{"supervisor", "arquiteto"}));
  // The agent belongs to phase-6 but is returned for phase-2, being the sole candidate. In the
  // next check a phase-3 agent is dropped, because others there do match.
  const CloudAgentPhase two{"phase-2", 2, "Fase 2"};
  EXPECT_EQ(Slugs(SelectBootstrapCloudAgents(two, {Agent("qa", "phase-6")})), std::vector<std::string>{"qa"});
  // Phases are compared without regard to case, and ALL matches whichever phase is current.
  EXPECT_EQ(Slugs(SelectBootstrapCloudAgents(two, {Agent("qa", "ALL"), Agent("x", "PHASE-2"), Agent("y", "phase-3")})),
            (std::vector<std::string>{"qa", "x"}));
  // Both slugs are the same once trimmed and lowercased. The first one wins and keeps its own
  // spelling, leading space included.
  EXPECT_EQ(Slugs(SelectBootstrapCloudAgents(two, {Agent(" Security"), Agent("security ")})),
            std::vector<std::string>{" Security"});
  EXPECT_TRUE(SelectBootstrapCloudAgents(two, {}).empty());
}

TEST(CloudAgentsBlock, LayoutAndLimits) {
  const CloudAgentPhase one{"phase-1", 1, "Fase 1 — Inventário técnico"};
  // Without agents not even the heading is written, so the prompt stays as it was.
  EXPECT_EQ(FormatBootstrapCloudAgents(one, "codex", {}), "");
  cloud::CloudAgentDetail agent = Agent("supervisor");
  agent.role = "coordena";
  agent.content = "  resumo  ";
  agent.global_instructions = "globais";
  // The second file holds only blanks and must leave no heading behind, which is checked further
  // down.
  agent.package_files = {{"a.md", "conteúdo"}, {"b.md", "  "}};
  const std::string block = FormatBootstrapCloudAgents(one, "codex", {agent});
  EXPECT_TRUE(block.starts_with("\n\n## Cloud Agents PRO\n\nCloud Agents: enabled\n\n"));
  EXPECT_NE(block.find("- Runtime local: Codex CLI\n- Fase atual: Fase 1 — Inventário técnico\n\n"), std::string::npos);
  // Only the slug was set, so it also serves as the name, and "unknown" fills the version. The
  // padded summary appears trimmed.
  EXPECT_NE(block.find("### supervisor (supervisor@unknown)\n- Papel: coordena\n\nresumo\n\n"
                       "#### Instrucoes globais premium\n\nglobais\n\n#### Pacote a.md\n\nconteúdo\n\n"),
            std::string::npos);
  EXPECT_EQ(block.find("Pacote b.md"), std::string::npos);

  const std::string exact(9000, 'x');
  EXPECT_EQ(TrimForPrompt(exact, 9000), exact);
  std::string accents;
  for (int i = 0; i < 9001; ++i) accents += "á";
  // The limit counts characters, not bytes. 9001 two-byte letters make 18002 bytes, and the cut
  // keeps 9000 letters, or 18000 bytes. Counting bytes would keep 4500, and an odd limit could
  // split a letter.
  const std::string cut = TrimForPrompt(accents, 9000);
  EXPECT_EQ(cut, accents.substr(0, 18000) + "\n\n[conteudo premium truncado para manter o prompt executavel]");
}

TEST(CloudAgentsLoading, WithoutSessionOneWarningAndNoCache) {
  testing::TempFolder project("ca-project");
  // The session the command's environment names, not the process's.
  const cloud::Access access{
      edges::Environment(edges::Environment::Variables{{"ZELVO_CLOUD_SESSION_FILE", project / "no-session.json"}}),
      std::make_shared<testing::FakeHttpTransport>(
          [](const Context&, const utils::HttpRequest&, const utils::HttpOptions&) -> Result<utils::HttpAnswer> {
            // A request would end in this failure instead of touching the network.
            return Fail("nenhum serviço deveria ser chamado");
          })};
  std::vector<events::Event> events;
  events::EmitterFunc emitter([&](const events::Event& e) { events.push_back(e); });
  auto bundle = LoadBootstrapCloudAgents(Context::Background(), access, project.path(), "codex", emitter);
  // A missing session does not fail the load: the caller gets a disabled bundle with a reason and
  // can go on without agents.
  EXPECT_FALSE(bundle.enabled);
  EXPECT_EQ(bundle.reason, "Cloud Agents: disabled - sessao Zelvo Cloud indisponivel");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].level, events::EventLevel::kWarning);
  EXPECT_EQ(events[0].status, events::EventStatus::kDisabled);
  EXPECT_FALSE(std::filesystem::exists(project / ".zelvo/cloud-agents"));
}

TEST(CloudAgentsCache, PrivateFilesNamedBySafeSlugs) {
  testing::TempFolder project("ca-cache");
  // A fixed instant, so the time expected in the manifest can be computed from the same value.
  const utils::TimePoint fetched = utils::Clock::from_time_t(1767268800);
  ASSERT_TRUE(
      WriteBootstrapCloudAgentsCache(project.path(), "http://x", "u1", {Agent("qa"), Agent("../evil")}, fetched));
  struct stat info {};
  ASSERT_EQ(::stat((project / ".zelvo/cloud-agents").c_str(), &info), 0);
  // The mask removes the file type bits that st_mode also holds. Folder and manifest must be
  // closed to group and others.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((project / ".zelvo/cloud-agents/manifest.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_TRUE(std::filesystem::exists(project / ".zelvo/cloud-agents/qa.json"));
  // The characters ../ end up as one hyphen, leaving a plain file name. Joined as it came, the
  // slug would resolve to .zelvo/evil.json, which the next line shows to be absent.
  EXPECT_TRUE(std::filesystem::exists(project / ".zelvo/cloud-agents/-evil.json"));
  EXPECT_FALSE(std::filesystem::exists(project / ".zelvo/evil.json"));
  const std::string manifest = testing::ReadAll(project / ".zelvo/cloud-agents/manifest.json");
  EXPECT_NE(manifest.find("\"base_url\": \"http://x\""), std::string::npos);
  EXPECT_NE(manifest.find("\"user_id\": \"u1\""), std::string::npos);
  EXPECT_NE(manifest.find("\"fetched_at\": \"" + utils::FormatRFC3339(fetched) + "\""), std::string::npos) << manifest;
}

}  // namespace
}  // namespace zelvo::cloud_agents
