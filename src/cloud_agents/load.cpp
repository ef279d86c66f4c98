// Fetching the catalogue of cloud agents for one bootstrap run.
#include <fmt/format.h>

#include <algorithm>

#include "cloud/client.hpp"
#include "cloud/session_store.hpp"
#include "cloud_agents/cloud_agents.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::cloud_agents {
namespace {

// These texts serve both as the event message and as the reason stored in the disabled bundle.
constexpr const char* kNoSession = "Cloud Agents: disabled - sessao Zelvo Cloud indisponivel";
constexpr const char* kNoCatalogue = "Cloud Agents: disabled - catalogo indisponivel";
constexpr const char* kNoAgents = "Cloud Agents: disabled - nenhum agente premium disponivel";

void Log(events::Emitter& emit, std::string target, std::string message, events::EventStatus status,
         events::EventLevel level) {
  emit.Emit(events::Event{.kind = events::EventKind::kBootstrapLog,
                          .step = "cloud-agents",
                          .target = std::move(target),
                          .message = std::move(message),
                          .status = status,
                          .level = level});
}

// Reports the warning and builds the bundle in one step, so the early returns below cannot disable
// the agents silently. The detail is added to the event only; the bundle's reason stays the fixed
// text.
BootstrapCloudAgentsBundle Disabled(events::Emitter& emit, const std::string& reason, const std::string& detail = {}) {
  Log(emit, "", detail.empty() ? reason : reason + ": " + detail, events::EventStatus::kDisabled,
      events::EventLevel::kWarning);
  return {false, reason, {}};
}

}  // namespace

BootstrapCloudAgentsBundle LoadBootstrapCloudAgents(const ContextPtr& ctx, const cloud::Access& access,
                                                    const std::string& project_dir, std::string_view runtime,
                                                    events::Emitter& emit) {
  auto loaded = cloud::LoadSession(access.environment);
  if (!loaded) {
    // Having no session is the ordinary case of a user who is not logged in, so it is reported
    // without error detail; other load failures carry their message.
    if (Is(loaded.error(), cloud::ErrNoSession)) return Disabled(emit, kNoSession);
    return Disabled(emit, kNoSession, loaded.error().message());
  }
  cloud::Session session = *loaded;
  const cloud::Client client = cloud::NewClient(access, session.base_url);

  // The client works on the session it is given, so a copy is taken before the call for
  // SaveSessionIfChanged to compare with. The loop below takes a fresh copy for each request.
  cloud::Session before = session;
  auto catalogue = client.ListCloudAgents(*ctx, session);
  if (!catalogue) return Disabled(emit, kNoCatalogue);
  cloud::SaveSessionIfChanged(access, before, session);

  std::vector<cloud::CloudAgentDetail> agents;
  for (const auto& entry : *catalogue) {
    before = session;
    auto detail = client.GetCloudAgent(*ctx, session, entry.slug);
    if (!detail) {
      Log(emit, entry.slug, "Cloud Agent indisponivel: " + entry.slug, events::EventStatus::kWarning,
          events::EventLevel::kWarning);
      // One agent that cannot be fetched does not disable the rest: with three entries and one
      // failure, the bundle is enabled with two agents.
      continue;
    }
    cloud::SaveSessionIfChanged(access, before, session);
    agents.push_back(std::move(*detail));
  }
  // Covers an empty catalogue as well as one where each detail request failed.
  if (agents.empty()) return Disabled(emit, kNoAgents);
  // Sorted before the cache is written and the events are sent, so the manifest, the events and
  // the bundle share one order; equal slugs keep their catalogue order.
  std::stable_sort(agents.begin(), agents.end(), [](const auto& a, const auto& b) { return a.slug < b.slug; });

  // The run uses the agents held in memory, so a failed cache write is only a warning and the
  // bundle stays enabled.
  if (auto cached =
          WriteBootstrapCloudAgentsCache(project_dir, client.BaseURL(), session.user.id, agents, access.Now());
      !cached) {
    Log(emit, "", "Cache local de Cloud Agents nao foi atualizado: " + cached.error().message(),
        events::EventStatus::kWarning, events::EventLevel::kWarning);
  }
  Log(emit, "", "Cloud Agents: enabled", events::EventStatus::kConfigured, events::EventLevel::kSuccess);
  for (const auto& agent : agents) {
    // Trimmed for display only: a version of blanks is shown as "unknown", while the agent keeps
    // its text as received.
    std::string version(utils::TrimSpace(agent.version));
    Log(emit, agent.slug,
        fmt::format("Agent: {}@{} Runtime: {}", agent.slug, version.empty() ? "unknown" : version, runtime),
        events::EventStatus::kConfigured, events::EventLevel::kSuccess);
  }
  // The list is moved out here, after the cache and the loop above have finished reading it.
  return {true, "", std::move(agents)};
}

}  // namespace zelvo::cloud_agents
