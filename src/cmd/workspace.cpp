/*
 * Runs the workspace commands: list, create, invite, accept, members and vault sync. The Configure
 * functions bind flags to a shared options object that the action reads when the command runs. The
 * first five commands open the stored session, ask for required values the flags left out, make
 * one call through CallCloud and print the answer. Sync instead hands the work to
 * workspace::SyncVault and prints its summary. A failed step returns its error at once, so results
 * are printed only after the call has succeeded.
 */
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
auto CallCloud(const Edges& edges, WorkspaceClient& cloud, Call call) {
  // The call receives the session by reference and may change it, so the earlier state has to be
  // copied first for the comparison below.
  const cloud::Session before = cloud.session;
  auto answer = call(cloud.client, cloud.session);
  cloud::SaveSessionIfChanged(edges.Cloud(), before, cloud.session,
                              [&](const Error& reason) { edges.err << cloud::UnsavedSessionWarning(reason) << std::endl; });
  return answer;
}

// Names, roles, tokens and paths come from the service or from teammates:
// never an escape sequence or a line break of theirs on the user's terminal.
std::string Shown(std::string_view text) { return utils::PrintableLine(text); }

}  // namespace

Result<WorkspaceClient> WorkspaceCloudClient(const Edges& edges, const WorkspaceOptions& options) {
  auto session = cloud::LoadSession(edges.environment);
  if (!session) {
    // Only a missing session becomes the hint to log in; other load errors reach the user as they
    // are.
    if (Is(session.error(), cloud::ErrNoSession)) {
      return Fail("login Zelvo Cloud obrigatório; execute `zelvo login` antes de usar Workspace");
    }
    return Fail(session.error());
  }
  // The address from the flag is offered before the one stored with the session.
  WorkspaceClient cloud{cloud::NewClient(edges.Cloud(), FirstAccountNonEmpty({options.api_url, session->base_url})),
                        *session};
  // The session must name the same address as the client when the flag chose it. This happens
  // before CallCloud takes its copy, so the override alone does not count as a change there. If
  // the call does change the session, the overridden address is part of what is handed over for
  // saving.
  if (!cloud::IsBlank(options.api_url)) cloud.session.base_url = cloud.client.BaseURL();
  return cloud;
}

// Shared by invite, members and sync, so the three take the flag and word the question alike.
Result<std::string> RequiredWorkspaceID(const WorkspaceOptions& options) {
  return FlagOrAsk(options.workspace_id, "ID do workspace:");
}

// Prints nothing when the answer is not an object or lacks the key, so callers print their own
// title or success line first and need no check.
void PrintMapValue(std::ostream& out, const utils::Json& object, std::string_view key) {
  if (!object.is_object()) return;
  auto member = object.find(std::string(key));
  if (member == object.end()) return;
  out << fmt::format("{}: {}\n", key, Shown(utils::FormatValue(*member)));
}

Result<void> RunWorkspaceList(const Edges& edges, const WorkspaceOptions& options) {
  std::ostream& out = edges.out;
  WorkspaceClient cloud = ZELVO_TRY(WorkspaceCloudClient(edges, options));
  const ContextPtr& ctx = edges.context;
  // CallCloud runs the lambda before it returns, so capturing locals by reference is enough. The
  // same holds for the other commands here.
  auto workspaces = ZELVO_TRY(CallCloud(edges, cloud, [&](const cloud::Client& client, cloud::Session& session) {
    return client.ListWorkspaces(*ctx, session);
  }));
  PrintTitle(out, "Workspaces");
  // An empty list is a success with a notice, not an error.
  if (workspaces.empty()) out << "Nenhum workspace encontrado.\n";
  for (const auto& workspace : workspaces) {
    out << fmt::format("- {} ({}) papel={} slug={}\n", Shown(workspace.name), Shown(workspace.id),
                       Shown(workspace.role), Shown(workspace.slug));
  }
  out.flush();
  return {};
}

Result<void> RunWorkspaceCreate(const Edges& edges, const WorkspaceOptions& options) {
  std::ostream& out = edges.out;
  WorkspaceClient cloud = ZELVO_TRY(WorkspaceCloudClient(edges, options));
  // Asked only after the client exists, so a user without a login is told so before typing
  // anything.
  const std::string name = ZELVO_TRY(FlagOrAsk(options.name, "Nome do workspace:"));
  const ContextPtr& ctx = edges.context;
  auto answer = ZELVO_TRY(CallCloud(edges, cloud, [&](const cloud::Client& client, cloud::Session& session) {
    // Only the name is asked for when missing; an empty slug is passed on as it is.
    return client.CreateWorkspace(*ctx, session, name, options.slug);
  }));
  PrintTitle(out, "Workspace criado");
  PrintMapValue(out, answer, "workspace");
  out.flush();
  return {};
}

Result<void> RunWorkspaceInvite(const Edges& edges, const WorkspaceOptions& options) {
  std::ostream& out = edges.out;
  WorkspaceClient cloud = ZELVO_TRY(WorkspaceCloudClient(edges, options));
  const std::string workspace_id = ZELVO_TRY(RequiredWorkspaceID(options));
  const std::string email = ZELVO_TRY(FlagOrAsk(options.email, "E-mail do convidado:"));
  // The role is not asked for, unlike the workspace and the e-mail: a blank one reaches the client
  // as an empty string.
  const std::string role = cloud::TrimSpace(options.role);
  const ContextPtr& ctx = edges.context;
  auto invite = ZELVO_TRY(CallCloud(edges, cloud, [&](const cloud::Client& client, cloud::Session& session) {
    return client.InviteWorkspaceMember(*ctx, session, workspace_id, email, role);
  }));
  // The e-mail and role shown are those in the returned invite, not the values typed, so a
  // difference between them becomes visible.
  out << fmt::format("Convite criado para {} como {}.\n", Shown(invite.email), Shown(invite.role));
  // The guest needs this value for the accept command, which takes it through --token or its
  // question.
  out << fmt::format("Token: {}\n", Shown(invite.token));
  out.flush();
  return {};
}

Result<void> RunWorkspaceAccept(const Edges& edges, const WorkspaceOptions& options) {
  std::ostream& out = edges.out;
  WorkspaceClient cloud = ZELVO_TRY(WorkspaceCloudClient(edges, options));
  const std::string token = ZELVO_TRY(FlagOrAsk(options.token, "Token do convite:"));
  const ContextPtr& ctx = edges.context;
  auto answer = ZELVO_TRY(CallCloud(edges, cloud, [&](const cloud::Client& client, cloud::Session& session) {
    return client.AcceptWorkspaceInvite(*ctx, session, token);
  }));
  out << "Convite aceito.\n";
  // The key differs from the one create uses: this answer is searched for "workspaceId", that one
  // for "workspace".
  PrintMapValue(out, answer, "workspaceId");
  out.flush();
  return {};
}

Result<void> RunWorkspaceMembers(const Edges& edges, const WorkspaceOptions& options) {
  std::ostream& out = edges.out;
  WorkspaceClient cloud = ZELVO_TRY(WorkspaceCloudClient(edges, options));
  const std::string workspace_id = ZELVO_TRY(RequiredWorkspaceID(options));
  const ContextPtr& ctx = edges.context;
  auto members = ZELVO_TRY(CallCloud(edges, cloud, [&](const cloud::Client& client, cloud::Session& session) {
    return client.ListWorkspaceMembers(*ctx, session, workspace_id);
  }));
  out << "Membros\n";
  // With no members only the heading is printed; there is no notice as in the workspace list.
  for (const auto& member : members) {
    out << fmt::format("- {} papel={} id={}\n", Shown(member.user_id), Shown(member.role), Shown(member.id));
  }
  out.flush();
  return {};
}

namespace {

// --vault trimmed, else the vault of the project setup as bootstrap loads it.
Result<std::string> SyncVaultPath(const Edges& edges, const WorkspaceOptions& options) {
  std::string vault = cloud::TrimSpace(options.vault_path);
  if (!vault.empty()) return vault;
  // The setup is loaded only when the flag is blank, so a configuration that fails to load does
  // not stop a sync with an explicit --vault.
  return ZELVO_TRY(LoadBootstrapSetup(edges.environment, options.config_file)).setup.vault_path;
}

}  // namespace

// Uses neither WorkspaceCloudClient nor CallCloud: SyncVault receives the cloud edges itself. The
// workspace is settled before the vault, so its question comes before any setup is loaded.
Result<void> RunWorkspaceSync(const Edges& edges, const WorkspaceOptions& options) {
  std::ostream& out = edges.out;
  const std::string workspace_id = ZELVO_TRY(RequiredWorkspaceID(options));
  const std::string vault = ZELVO_TRY(SyncVaultPath(edges, options));
  const ContextPtr& ctx = edges.context;
  // Filled by SyncVault through the reference. It is read only after success; when the sync fails,
  // events already gathered are not printed.
  workspace::SyncSummary summary;
  // A dry run differs only in this option: the report below has the same form, and nothing in it
  // marks the run as dry.
  const workspace::SyncOptions sync_options{.dry_run = options.dry_run, .clock = edges.clock};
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

// The flags are bound to fields of this object, which must outlive the Configure function that
// asked for it. Each action therefore captures the shared pointer by value and keeps the fields
// alive until the command runs.
std::shared_ptr<WorkspaceOptions> CloudOptions(Command& command) {
  auto options = std::make_shared<WorkspaceOptions>();
  command.StringFlag("api-url", 0, options->api_url, kAPIURLHelp);
  return options;
}

}  // namespace

void ConfigureWorkspaceList(Command& command) {
  auto options = CloudOptions(command);
  command.SetAction([options](const Edges& edges) { return RunWorkspaceList(edges, *options); });
}

void ConfigureWorkspaceCreate(Command& command) {
  auto options = CloudOptions(command);
  command.StringFlag("name", 0, options->name, "nome do workspace");
  command.StringFlag("slug", 0, options->slug, "slug do workspace");
  command.SetAction([options](const Edges& edges) { return RunWorkspaceCreate(edges, *options); });
}

void ConfigureWorkspaceInvite(Command& command) {
  auto options = CloudOptions(command);
  command.StringFlag("workspace", 0, options->workspace_id, kWorkspaceHelp);
  command.StringFlag("email", 0, options->email, "e-mail do convidado");
  // The three roles are only named in the help text; RunWorkspaceInvite passes on what was typed,
  // trimmed, without comparing it to them.
  command.StringFlag("role", 0, options->role, "papel do convidado: admin, contributor ou reader");
  command.SetAction([options](const Edges& edges) { return RunWorkspaceInvite(edges, *options); });
}

void ConfigureWorkspaceAccept(Command& command) {
  auto options = CloudOptions(command);
  command.StringFlag("token", 0, options->token, "token do convite");
  command.SetAction([options](const Edges& edges) { return RunWorkspaceAccept(edges, *options); });
}

void ConfigureWorkspaceMembers(Command& command) {
  auto options = CloudOptions(command);
  command.StringFlag("workspace", 0, options->workspace_id, kWorkspaceHelp);
  command.SetAction([options](const Edges& edges) { return RunWorkspaceMembers(edges, *options); });
}

// globals is captured by reference, so it must outlive the command's action.
void ConfigureWorkspaceSync(const GlobalFlags& globals, Command& command) {
  auto options = CloudOptions(command);
  command.StringFlag("workspace", 0, options->workspace_id, kWorkspaceHelp);
  command.StringFlag("vault", 0, options->vault_path, "caminho do Vault local");
  command.BoolFlag("dry-run", 0, options->dry_run, "mostra o que seria sincronizado sem alterar Vault nem Cloud");
  command.SetAction([options, &globals](const Edges& edges) {
    // Copied when the action runs, not while configuring, so that it holds the value --config has
    // by then.
    options->config_file = globals.config;
    return RunWorkspaceSync(edges, *options);
  });
}

}  // namespace zelvo::cmd
