// The mcp-cloud commands: `serve` is the MCP server the runtimes start,
// `configure` registers it with Claude Code and Codex CLI, and `status`
// lists the cloud agents the logged-in account can use.
#include <memory>
#include <tuple>

#include <fmt/format.h>

#include "cloud/account.hpp"
#include "cloud/client.hpp"
#include "cloud/session_store.hpp"
#include "cloud/text.hpp"
#include "cloud_agents/server.hpp"
#include "cmd/cloud_command_texts.hpp"
#include "cmd/families.hpp"
#include "mcp/mcp.hpp"
#include "ui/banner.hpp"
#include "utils/printable_text.hpp"
#include "write/plain_writer.hpp"

namespace zelvo::cmd {
namespace {

struct McpCloudOptions {
  std::string api_url;  // --api-url
  bool force = false;   // --force (configure)
};

constexpr const char* kForceHelp = "substitui blocos MCP gerenciados pelo Zelvo";
constexpr const char* kLoginToUse = "login Zelvo Cloud obrigatório; execute `zelvo login` antes de usar MCP Cloud";
constexpr const char* kLoginToConfigure =
    "login Zelvo Cloud obrigatório; execute `zelvo login` antes de configurar o MCP Cloud";

// Fails with `text` unless the stored login is confirmed by the service.
Result<void> RequireLogin(const Edges& edges, const McpCloudOptions& options, const char* text) {
  // A check that itself fails returns its own error; `text` is used only when the check completes
  // and finds no confirmed login.
  cloud::AccountStatus status = ZELVO_TRY(cloud::LocalStatus(*edges.context, edges.Cloud(), options.api_url));
  if (!status.authenticated) return Fail(text);
  return {};
}

// The client and session of the group's cloud calls: --api-url, when given,
// replaces the stored session's service.
Result<std::tuple<cloud::Client, cloud::Session>> McpCloudClient(const Edges& edges, const McpCloudOptions& options) {
  auto loaded = cloud::LoadSession(edges.environment);
  if (!loaded) {
    // Only a missing session becomes the login hint. Other load errors, such as an unreadable one,
    // keep their own message.
    if (Is(loaded.error(), cloud::ErrNoSession)) return Fail(kLoginToUse);
    return Fail(loaded.error());
  }
  cloud::Session session = *loaded;
  const std::string& flag = options.api_url;
  // A blank --api-url counts as not given, so the client then uses the address kept in the
  // session.
  cloud::Client client = cloud::NewClient(edges.Cloud(), cloud::IsBlank(flag) ? session.base_url : flag);
  // Takes the address back from the client, not from the raw flag, so client and session name the
  // service in the same form. This changes the loaded copy, not the stored session.
  if (!cloud::IsBlank(flag)) session.base_url = client.BaseURL();
  return std::make_tuple(client, session);
}

Result<void> RunConfigure(const Edges& edges, const McpCloudOptions& options) {
  std::ostream& out = edges.out;
  // Comes before the write, so a run without a confirmed login leaves the runtimes' configuration
  // untouched.
  ZELVO_TRY(RequireLogin(edges, options, kLoginToConfigure));
  write::PlainWriter plain;
  ZELVO_TRY(mcp::WriteCloudAgentsConfig(plain, edges.environment, options.force));
  PrintTitle(out, "MCP Cloud configurado");
  out << "- Claude: zelvo-cloud-agents\n"
      << "- Codex: zelvo_cloud_agents\n\n"
      << "O runtime usará `zelvo mcp-cloud serve` para consultar agentes PRO na Zelvo Cloud.\n";
  out.flush();
  return {};
}

Result<void> RunStatus(const Edges& edges, const McpCloudOptions& options) {
  std::ostream& out = edges.out;
  ZELVO_TRY(RequireLogin(edges, options, kLoginToUse));
  auto [client, session] = ZELVO_TRY(McpCloudClient(edges, options));
  // Copied after --api-url was applied, so both copies hold that address and the flag alone makes
  // no difference between them. Only what the call below does to the session can.
  const cloud::Session before = session;
  auto agents = client.ListCloudAgents(*edges.context, session);
  // Runs before the result of the call is examined, so a session changed during a call that then
  // failed is still kept. Failing to save only prints a warning, and the command goes on to its
  // list or its error.
  cloud::SaveSessionIfChanged(edges.Cloud(), before, session,
                              [&](const Error& reason) { edges.err << cloud::UnsavedSessionWarning(reason) << std::endl; });
  // Checked before the title is printed, so a failed call leaves nothing on the normal output.
  if (!agents) return Fail(agents.error());

  PrintTitle(out, "Cloud Agents PRO");
  // Names, slugs and descriptions come from the service: one printable line each.
  for (const auto& agent : *agents) {
    out << fmt::format("- {} ({}): {}\n", utils::PrintableLine(agent.name), utils::PrintableLine(agent.slug),
                       utils::PrintableLine(agent.description));
  }
  out.flush();
  return {};
}

// Prints nothing itself: over stdio, standard output carries the MCP messages, and other text
// there would break the exchange. Unlike the other two commands it makes no login check before
// handing over to Serve.
Result<void> RunServe(const Edges& edges, const McpCloudOptions& options) {
  return cloud_agents::Serve(*edges.context, edges.Cloud(), options.api_url);
}

}  // namespace

void ConfigureMCPCloudServe(Command& command) {
  // Flags are registered while the command tree is built, and the action reads them after parsing,
  // when this function has long returned. The action's shared pointer keeps the options alive
  // until then.
  auto options = std::make_shared<McpCloudOptions>();
  command.StringFlag("api-url", 0, options->api_url, kAPIURLHelp);
  command.SetAction([options](const Edges& edges) { return RunServe(edges, *options); });
}

void ConfigureMCPCloudConfigure(Command& command) {
  auto options = std::make_shared<McpCloudOptions>();
  command.StringFlag("api-url", 0, options->api_url, kAPIURLHelp);
  // The only command of the group with --force, since it is the only one that writes the runtimes'
  // configuration.
  command.BoolFlag("force", 0, options->force, kForceHelp);
  command.SetAction([options](const Edges& edges) { return RunConfigure(edges, *options); });
}

void ConfigureMCPCloudStatus(Command& command) {
  auto options = std::make_shared<McpCloudOptions>();
  command.StringFlag("api-url", 0, options->api_url, kAPIURLHelp);
  command.SetAction([options](const Edges& edges) { return RunStatus(edges, *options); });
}

}  // namespace zelvo::cmd
