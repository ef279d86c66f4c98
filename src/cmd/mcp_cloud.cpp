// The mcp-cloud commands: `serve` is the MCP server the runtimes start,
// `configure` registers it with Claude Code and Codex CLI, and `status`
// lists the cloud agents the logged-in account can use.
#include <iostream>
#include <tuple>

#include <fmt/format.h>

#include "cloud/account.hpp"
#include "cloud/client.hpp"
#include "cloud/session_store.hpp"
#include "cloud/text.hpp"
#include "cloud_agents/server.hpp"
#include "cmd/families.hpp"
#include "cmd/root_context.hpp"
#include "mcp/mcp.hpp"
#include "ui/banner.hpp"
#include "utils/printable_text.hpp"
#include "write/plain_writer.hpp"

namespace zelvo::cmd {
namespace {

struct mcpCloudOptions {
  std::string apiURL;  // --api-url
  bool force = false;  // --force (configure)
};

mcpCloudOptions& mcpCloudOpts() {
  static mcpCloudOptions options;
  return options;
}

constexpr const char* kCloudAPIURLHelp = "URL da API Zelvo Cloud";
constexpr const char* kForceHelp = "substitui blocos MCP gerenciados pelo Zelvo";
constexpr const char* kLoginToUse = "login Zelvo Cloud obrigatório; execute `zelvo login` antes de usar MCP Cloud";
constexpr const char* kLoginToConfigure =
    "login Zelvo Cloud obrigatório; execute `zelvo login` antes de configurar o MCP Cloud";

// Fails with `text` unless the stored login is confirmed by the service.
Result<void> requireLogin(const Context& ctx, const char* text) {
  cloud::AccountStatus status = ZELVO_TRY(cloud::LocalStatus(ctx, mcpCloudOpts().apiURL));
  if (!status.Authenticated) return Fail(text);
  return {};
}

// The client and session of the group's cloud calls: --api-url, when given,
// replaces the stored session's service.
Result<std::tuple<cloud::Client, cloud::Session>> mcpCloudClient() {
  auto loaded = cloud::LoadSession();
  if (!loaded) {
    if (Is(loaded.error(), cloud::ErrNoSession)) return Fail(kLoginToUse);
    return Fail(loaded.error());
  }
  cloud::Session session = *loaded;
  const std::string& flag = mcpCloudOpts().apiURL;
  cloud::Client client = cloud::NewClient(cloud::IsBlank(flag) ? session.BaseURL : flag);
  if (!cloud::IsBlank(flag)) session.BaseURL = client.BaseURL();
  return std::make_tuple(client, session);
}

void printTitle(std::ostream& out, std::string_view title) {
  ui::RenderHeader(&out);
  out << "\n" << title << "\n\n";
}

Result<void> runConfigure(std::ostream& out) {
  const ContextPtr& ctx = RootContext();
  ZELVO_TRY(requireLogin(*ctx, kLoginToConfigure));
  write::PlainWriter plain;
  ZELVO_TRY(mcp::WriteCloudAgentsConfig(plain, mcpCloudOpts().force));
  printTitle(out, "MCP Cloud configurado");
  out << "- Claude: zelvo-cloud-agents\n"
      << "- Codex: zelvo_cloud_agents\n\n"
      << "O runtime usará `zelvo mcp-cloud serve` para consultar agentes PRO na Zelvo Cloud.\n";
  out.flush();
  return {};
}

Result<void> runStatus(std::ostream& out) {
  const ContextPtr& ctx = RootContext();
  ZELVO_TRY(requireLogin(*ctx, kLoginToUse));
  auto [client, session] = ZELVO_TRY(mcpCloudClient());
  const cloud::Session before = session;
  auto agents = client.ListCloudAgents(*ctx, session);
  cloud::SaveSessionIfChanged(before, session);
  if (!agents) return Fail(agents.error());

  printTitle(out, "Cloud Agents PRO");
  // Names, slugs and descriptions come from the service: one printable line each.
  for (const auto& agent : *agents) {
    out << fmt::format("- {} ({}): {}\n", utils::PrintableLine(agent.Name), utils::PrintableLine(agent.Slug),
                       utils::PrintableLine(agent.Description));
  }
  out.flush();
  return {};
}

Result<void> runServe() {
  const ContextPtr& ctx = RootContext();
  return cloud_agents::Serve(*ctx, mcpCloudOpts().apiURL);
}

}  // namespace

void ConfigureMCPCloudServe(Command& command) {
  command.StringFlag("api-url", 0, mcpCloudOpts().apiURL, kCloudAPIURLHelp);
  command.SetAction(runServe);
}

void ConfigureMCPCloudConfigure(Command& command) {
  command.StringFlag("api-url", 0, mcpCloudOpts().apiURL, kCloudAPIURLHelp);
  command.BoolFlag("force", 0, mcpCloudOpts().force, kForceHelp);
  command.SetAction([] { return runConfigure(std::cout); });
}

void ConfigureMCPCloudStatus(Command& command) {
  command.StringFlag("api-url", 0, mcpCloudOpts().apiURL, kCloudAPIURLHelp);
  command.SetAction([] { return runStatus(std::cout); });
}

}  // namespace zelvo::cmd
