#include "cmd/workspace.hpp"
#include "cmd/bootstrap_setup.hpp"

#include <iostream>
#include <memory>

#include <fmt/format.h>

#include "cloud/session_store.hpp"
#include "cloud/text.hpp"
#include "cmd/account.hpp"
#include "cmd/cloud_command_texts.hpp"
#include "cmd/families.hpp"
#include "utils/printable_text.hpp"
#include "workspace/sync_vault.hpp"

namespace zelvo::cmd {
namespace {

// One cloud call, then the rule that follows every call: a refreshed
// session is stored, also when the call then failed (the old refresh token
// is spent); a failed save is a warning on the error stream.
template <class Call>
auto CallCloud(const Edges& edges, workspaceClient& cloud, Call call) {
  const cloud::Session before = cloud.session;
  auto answer = call(cloud.client, cloud.session);
  cloud::SaveSessionIfChanged(edges.environment, before, cloud.session,
                              [&](const Error& reason) { edges.err << cloud::UnsavedSessionWarning(reason) << std::endl; });
  return answer;
}

// Names, roles, tokens and paths come from the service or from teammates:
// never an escape sequence or a line break of theirs on the user's terminal.
std::string Shown(std::string_view text) { return utils::PrintableLine(text); }

}  // namespace

Result<workspaceClient> workspaceCloudClient(const Edges& edges, const workspaceOptions& options) {
  auto session = cloud::LoadSession(edges.environment);
  if (!session) {
    if (Is(session.error(), cloud::ErrNoSession)) {
      return Fail("login Zelvo Cloud obrigatório; execute `zelvo login` antes de usar Workspace");
    }
    return Fail(session.error());
  }
  workspaceClient cloud{cloud::NewClient(edges.Cloud(), firstAccountNonEmpty({options.apiURL, session->BaseURL})),
                        *session};
  if (!cloud::IsBlank(options.apiURL)) cloud.session.BaseURL = cloud.client.BaseURL();
  return cloud;
}

Result<std::string> requiredWorkspaceID(const workspaceOptions& options) {
  return FlagOrAsk(options.workspaceID, "ID do workspace:");
}

void printMapValue(std::ostream& out, const utils::Json& object, std::string_view key) {
  if (!object.is_object()) return;
  auto member = object.find(std::string(key));
  if (member == object.end()) return;
  out << fmt::format("{}: {}\n", key, Shown(utils::FormatValue(*member)));
}

Result<void> runWorkspaceList(const Edges& edges, const workspaceOptions& options) {
  std::ostream& out = edges.out;
  workspaceClient cloud = ZELVO_TRY(workspaceCloudClient(edges, options));
  const ContextPtr& ctx = edges.context;
  auto workspaces = ZELVO_TRY(CallCloud(edges, cloud, [&](const cloud::Client& client, cloud::Session& session) {
    return client.ListWorkspaces(*ctx, session);
  }));
  PrintTitle(out, "Workspaces");
  if (workspaces.empty()) out << "Nenhum workspace encontrado.\n";
  for (const auto& workspace : workspaces) {
    out << fmt::format("- {} ({}) papel={} slug={}\n", Shown(workspace.Name), Shown(workspace.ID),
                       Shown(workspace.Role), Shown(workspace.Slug));
  }
  out.flush();
  return {};
}

Result<void> runWorkspaceCreate(const Edges& edges, const workspaceOptions& options) {
  std::ostream& out = edges.out;
  workspaceClient cloud = ZELVO_TRY(workspaceCloudClient(edges, options));
  const std::string name = ZELVO_TRY(FlagOrAsk(options.name, "Nome do workspace:"));
  const ContextPtr& ctx = edges.context;
  auto answer = ZELVO_TRY(CallCloud(edges, cloud, [&](const cloud::Client& client, cloud::Session& session) {
    return client.CreateWorkspace(*ctx, session, name, options.slug);
  }));
  PrintTitle(out, "Workspace criado");
  printMapValue(out, answer, "workspace");
  out.flush();
  return {};
}

Result<void> runWorkspaceInvite(const Edges& edges, const workspaceOptions& options) {
  std::ostream& out = edges.out;
  workspaceClient cloud = ZELVO_TRY(workspaceCloudClient(edges, options));
  const std::string workspace_id = ZELVO_TRY(requiredWorkspaceID(options));
  const std::string email = ZELVO_TRY(FlagOrAsk(options.email, "E-mail do convidado:"));
  const std::string role = cloud::TrimSpace(options.role);
  const ContextPtr& ctx = edges.context;
  auto invite = ZELVO_TRY(CallCloud(edges, cloud, [&](const cloud::Client& client, cloud::Session& session) {
    return client.InviteWorkspaceMember(*ctx, session, workspace_id, email, role);
  }));
  out << fmt::format("Convite criado para {} como {}.\n", Shown(invite.Email), Shown(invite.Role));
  out << fmt::format("Token: {}\n", Shown(invite.Token));
  out.flush();
  return {};
}

Result<void> runWorkspaceAccept(const Edges& edges, const workspaceOptions& options) {
  std::ostream& out = edges.out;
  workspaceClient cloud = ZELVO_TRY(workspaceCloudClient(edges, options));
  const std::string token = ZELVO_TRY(FlagOrAsk(options.token, "Token do convite:"));
  const ContextPtr& ctx = edges.context;
  auto answer = ZELVO_TRY(CallCloud(edges, cloud, [&](const cloud::Client& client, cloud::Session& session) {
    return client.AcceptWorkspaceInvite(*ctx, session, token);
  }));
  out << "Convite aceito.\n";
  printMapValue(out, answer, "workspaceId");
  out.flush();
  return {};
}

Result<void> runWorkspaceMembers(const Edges& edges, const workspaceOptions& options) {
  std::ostream& out = edges.out;
  workspaceClient cloud = ZELVO_TRY(workspaceCloudClient(edges, options));
  const std::string workspace_id = ZELVO_TRY(requiredWorkspaceID(options));
  const ContextPtr& ctx = edges.context;
  auto members = ZELVO_TRY(CallCloud(edges, cloud, [&](const cloud::Client& client, cloud::Session& session) {
    return client.ListWorkspaceMembers(*ctx, session, workspace_id);
  }));
  out << "Membros\n";
  for (const auto& member : members) {
    out << fmt::format("- {} papel={} id={}\n", Shown(member.UserID), Shown(member.Role), Shown(member.ID));
  }
  out.flush();
  return {};
}

namespace {

// --vault trimmed, else the vault of the project setup as bootstrap loads it.
Result<std::string> syncVaultPath(const Edges& edges, const workspaceOptions& options) {
  std::string vault = cloud::TrimSpace(options.vaultPath);
  if (!vault.empty()) return vault;
  return ZELVO_TRY(LoadBootstrapSetup(edges.environment, options.configFile)).setup.VaultPath;
}

}  // namespace

Result<void> runWorkspaceSync(const Edges& edges, const workspaceOptions& options) {
  std::ostream& out = edges.out;
  const std::string workspace_id = ZELVO_TRY(requiredWorkspaceID(options));
  const std::string vault = ZELVO_TRY(syncVaultPath(edges, options));
  const ContextPtr& ctx = edges.context;
  workspace::SyncSummary summary;
  const workspace::SyncOptions sync_options{.dry_run = options.dryRun, .clock = edges.clock};
  ZELVO_TRY(workspace::SyncVault(*ctx, edges.Cloud(), vault, workspace_id, sync_options, summary));

  PrintTitle(out, "Sync de Workspace");
  out << fmt::format("Vault: {}\nWorkspace: {}\n\n", Shown(vault), Shown(workspace_id));
  for (const auto& event : summary.events) {
    out << fmt::format("- [{}] {} — {}\n", Shown(event.status), Shown(event.path), Shown(event.message));
  }
  out << fmt::format("\nCriados: {} | Atualizados: {} | Baixados: {} | Conflitos: {} | Sem alteração: {} | Ignorados: {}\n",
                     summary.created, summary.updated, summary.pulled, summary.conflicts, summary.unchanged,
                     summary.skipped);
  out.flush();
  return {};
}

namespace {

constexpr const char* kWorkspaceHelp = "ID do workspace";

std::shared_ptr<workspaceOptions> CloudOptions(Command& command) {
  auto options = std::make_shared<workspaceOptions>();
  command.StringFlag("api-url", 0, options->apiURL, kAPIURLHelp);
  return options;
}

}  // namespace

void ConfigureWorkspaceList(Command& command) {
  auto options = CloudOptions(command);
  command.SetAction([options](const Edges& edges) { return runWorkspaceList(edges, *options); });
}

void ConfigureWorkspaceCreate(Command& command) {
  auto options = CloudOptions(command);
  command.StringFlag("name", 0, options->name, "nome do workspace");
  command.StringFlag("slug", 0, options->slug, "slug do workspace");
  command.SetAction([options](const Edges& edges) { return runWorkspaceCreate(edges, *options); });
}

void ConfigureWorkspaceInvite(Command& command) {
  auto options = CloudOptions(command);
  command.StringFlag("workspace", 0, options->workspaceID, kWorkspaceHelp);
  command.StringFlag("email", 0, options->email, "e-mail do convidado");
  command.StringFlag("role", 0, options->role, "papel do convidado: admin, contributor ou reader");
  command.SetAction([options](const Edges& edges) { return runWorkspaceInvite(edges, *options); });
}

void ConfigureWorkspaceAccept(Command& command) {
  auto options = CloudOptions(command);
  command.StringFlag("token", 0, options->token, "token do convite");
  command.SetAction([options](const Edges& edges) { return runWorkspaceAccept(edges, *options); });
}

void ConfigureWorkspaceMembers(Command& command) {
  auto options = CloudOptions(command);
  command.StringFlag("workspace", 0, options->workspaceID, kWorkspaceHelp);
  command.SetAction([options](const Edges& edges) { return runWorkspaceMembers(edges, *options); });
}

void ConfigureWorkspaceSync(const GlobalFlags& globals, Command& command) {
  auto options = CloudOptions(command);
  command.StringFlag("workspace", 0, options->workspaceID, kWorkspaceHelp);
  command.StringFlag("vault", 0, options->vaultPath, "caminho do Vault local");
  command.BoolFlag("dry-run", 0, options->dryRun, "mostra o que seria sincronizado sem alterar Vault nem Cloud");
  command.SetAction([options, &globals](const Edges& edges) {
    options->configFile = globals.config;
    return runWorkspaceSync(edges, *options);
  });
}

}  // namespace zelvo::cmd
