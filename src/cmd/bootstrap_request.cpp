/*
 * Builds a complete bootstrap request from the flags and asks in the terminal for what they leave
 * open. CollectBootstrapRequest settles the project folder, name, destination, runtime, documents
 * and read-only approval in that order; the folder comes first because the last run's name and
 * runtime are looked up by it. Without interaction, a missing value becomes either an error or a
 * default, and no prompt is shown. A workspace folder suggested by the service is used only if
 * WorkspaceFolderBound confirms it or the user enters it at the prompt.
 */
#include "cmd/bootstrap_request.hpp"

#include <fmt/format.h>

#include <optional>
#include <vector>

#include "bootstrap/destination.hpp"
#include "bootstrap/session.hpp"
#include "cloud/account.hpp"
#include "cloud/client.hpp"
#include "cloud/session_store.hpp"
#include "config/runtime.hpp"
#include "ui/banner.hpp"
#include "ui/prompt.hpp"
#include "utils/ascii_case.hpp"
#include "utils/clean_path.hpp"
#include "utils/files.hpp"
#include "utils/json.hpp"
#include "utils/paths.hpp"
#include "utils/printable_text.hpp"
#include "utils/quote.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::cmd {
namespace {

// The wizard's documents, in the order they are offered and listed.
const std::vector<std::pair<std::string, std::string>>& DocumentLabels() {
  // The labels double as answers: CollectBootstrapRequest finds the chosen documents by label, so
  // no two may be equal. The keys must match those of NormalizeBootstrapItem; a key known only
  // there could be switched on but would not be listed by BootstrapDocumentsText.
  static const std::vector<std::pair<std::string, std::string>> labels{
      {"architecture", "Arquitetura"}, {"domains", "Domínios"},   {"flows", "Fluxos"},
      {"adrs", "ADRs"},                {"knowledge", "Knowledge"}, {"memory", "Memory"}};
  return labels;
}

std::map<std::string, bool> AllItems(bool value) {
  std::map<std::string, bool> items;
  for (const auto& [key, label] : DocumentLabels()) items[key] = value;
  return items;
}

std::string Trimmed(std::string_view text) { return std::string(utils::TrimSpace(text)); }

struct Destination {
  std::string destination, id, name, path;
};

Result<std::vector<cloud::Workspace>> BootstrapLoadWorkspaceOptions(const Edges& edges) {
  const cloud::Access access = edges.Cloud();
  cloud::AccountStatus status = ZELVO_TRY(cloud::LocalStatus(*edges.context, access, ""));
  // Not being logged in is no error. The empty list leads the caller to the Vault, or to asking
  // for the ID when a workspace was requested.
  if (!status.authenticated) return std::vector<cloud::Workspace>();
  cloud::Session session = ZELVO_TRY(cloud::LoadSession(access.environment));
  auto workspaces = ZELVO_TRY(cloud::NewClient(access, session.base_url).ListWorkspaces(*edges.context, session));
  // The session is saved only after the listing succeeded; if saving fails, the list is dropped
  // and that error is returned.
  ZELVO_TRY(cloud::SaveSession(access, session));
  return workspaces;
}

// The pointer refers into the caller's vector, which must stay alive and unchanged while it is
// used. It is null when no label equals the answer.
Result<const cloud::Workspace*> BootstrapAskWorkspace(const std::vector<cloud::Workspace>& workspaces) {
  std::vector<std::string> labels;
  for (const auto& workspace : workspaces) {
    const std::string name = utils::PrintableText(workspace.name);
    std::string label = name;
    if (!utils::IsBlank(workspace.local_path)) {
      label = fmt::format("{} - {}", name, utils::PrintableText(Trimmed(workspace.local_path)));
    }
    // The prompt returns only the label's text, so a repeated label must be made distinct to lead
    // back to the right workspace. Two workspaces named Docs without folders, the second with id
    // w2, become "Docs" and "Docs (w2)".
    if (std::find(labels.begin(), labels.end(), label) != labels.end()) label = fmt::format("{} ({})", label, workspace.id);
    labels.push_back(label);
  }
  const std::string answer = ZELVO_TRY(ui::PromptSelect("Workspace:", labels, labels.empty() ? "" : labels.front()));
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (labels[i] == answer) return &workspaces[i];
  }
  return nullptr;
}

// The destination a text names, if it names one.
std::optional<bootstrap::BootstrapDestination> NamedDestination(std::string_view value) {
  auto parsed = bootstrap::ParseBootstrapDestination(value);
  return parsed ? std::optional(*parsed) : std::nullopt;
}

Result<Destination> CollectBootstrapDestination(const Edges& edges, bool interactive,
                                                const BootstrapOptions& options, const config::Setup& setup,
                                                std::ostream& out) {
  Destination d{Trimmed(options.destination), Trimmed(options.workspace_id), Trimmed(options.workspace_name),
                Trimmed(options.workspace_path)};
  // An ID alone is enough to mean a workspace; a workspace name or path alone is not.
  if (d.destination.empty() && !d.id.empty()) d.destination = "workspace";
  // When nothing was chosen and no question may be asked, the Vault is the default. A dry run
  // takes the same exit, before the workspaces would be requested.
  if (d.destination.empty() && (!interactive || options.dry_run)) return Destination{"vault", "", d.name, d.path};

  std::vector<cloud::Workspace> workspaces;
  if (interactive && !options.dry_run) {
    // A failed load ends the command only if a workspace was asked for by flag. Otherwise a note
    // is printed and the list stays empty, which selects the Vault when no destination was given.
    auto loaded = BootstrapLoadWorkspaceOptions(edges);
    if (loaded) {
      workspaces = std::move(*loaded);
    } else if (NamedDestination(d.destination) == bootstrap::BootstrapDestination::kWorkspace) {
      return Fail(loaded.error());
    } else {
      out << fmt::format("Workspaces indisponiveis; usando Vault local. Detalhe: {}\n", loaded.error().message());
      out.flush();
    }
  }
  if (d.destination.empty()) {
    // With no workspace to offer there is nothing to choose between, so the question is skipped.
    if (workspaces.empty()) {
      d.destination = "vault";
    } else {
      const std::string answer =
          ZELVO_TRY(ui::PromptSelect("Destino dos documentos:", {"Vault local", "Workspace"}, "Vault local"));
      d.destination = answer == "Workspace" ? "workspace" : "vault";
    }
  }
  const auto destination = NamedDestination(d.destination);
  if (!destination) return Fail(Errorf("destino invalido {}; use vault ou workspace", utils::QuoteEscaped(d.destination)));
  // Workspace values given by flag are dropped here, so a Vault request does not carry an
  // unrelated ID or folder.
  if (*destination == bootstrap::BootstrapDestination::kVault) return Destination{"vault", "", "", ""};

  const cloud::Workspace* chosen = nullptr;
  // An ID that is not in the list leaves chosen null but is kept as given; the name and folder
  // must then come from the flags, the fallback or the prompt.
  for (const auto& workspace : workspaces) {
    if (!d.id.empty() && workspace.id == d.id) chosen = &workspace;
  }
  if (d.id.empty() && !workspaces.empty()) {
    chosen = ZELVO_TRY(BootstrapAskWorkspace(workspaces));
    if (chosen != nullptr) d.id = chosen->id;
  }
  // Still empty when no list was loaded or no label matched. A dry run with --destination
  // workspace gets here too, as it loads no list.
  if (d.id.empty()) {
    if (!interactive) return Fail("--workspace-id e obrigatorio quando --destination workspace");
    d.id = Trimmed(ZELVO_TRY(ui::PromptInput("ID do Workspace:", "", ui::ValidateRequired)));
  }
  // The folder written into comes from the user: the service's local path
  // counts only where the user already bound that folder to this workspace;
  // otherwise it is the wizard's default at most.
  std::string offered;
  if (chosen != nullptr) {
    // Flags win: the service's name and folder only fill what the user left empty.
    if (d.name.empty()) d.name = chosen->name;
    if (d.path.empty() && !utils::IsBlank(chosen->local_path)) {
      if (WorkspaceFolderBound(chosen->local_path, d.id)) {
        d.path = Trimmed(chosen->local_path);
      } else {
        offered = Trimmed(chosen->local_path);
      }
    }
  }
  if (d.path.empty()) {
    // --yes counts as non-interactive here, since nobody would confirm the folder. The two errors
    // separate having no folder at all from having one that the service named but that is not
    // bound to this workspace.
    if (!interactive || options.yes) {
      if (offered.empty()) return Fail("--workspace-path e obrigatorio quando --destination workspace");
      return Fail(Errorf("--workspace-path é obrigatório: a pasta {} informada pelo serviço não está vinculada ao "
                         "Workspace {}; escolha a pasta com --workspace-path",
                         utils::QuoteEscaped(utils::PrintableText(offered)), utils::QuoteEscaped(utils::PrintableText(d.id))));
    }
    // An unbound folder from the service is offered as the default to accept or replace; without
    // one, the Vault's path is offered.
    const std::string fallback = offered.empty() ? setup.vault_path : offered;
    d.path = Trimmed(ZELVO_TRY(ui::PromptInput("Pasta local do Workspace:", fallback, ui::ValidateRequired)));
  }
  // A workspace whose name is unknown is called by its ID, so the request does not carry an empty
  // name.
  return Destination{"workspace", d.id, d.name.empty() ? d.id : d.name, d.path};
}

// What the last run over a folder was called and ran with, as the wizard
// offers them; empty where there is no such run.
struct LastRun {
  std::string name;
  std::string runtime;  // "Claude Code" or "Codex CLI"
};

LastRun LastRunFor(const std::string& project_dir, const std::string& project_path) {
  LastRun last;
  auto session = bootstrap::LastBootstrapSessionFor(project_dir, project_path);
  if (!session) return last;
  // A record is a file anyone could have edited: one line of printable text.
  last.name = Trimmed(utils::PrintableLine(session->project_name));
  // The prompt's choices are labels, so the stored word is converted to one. An unknown word
  // leaves the field empty, and the wizard then offers Codex CLI.
  if (auto runtime = config::ParseRuntime(session->runtime)) last.runtime = config::RuntimeLabel(*runtime);
  return last;
}

}  // namespace

// Each doubt counts as unbound: a missing folder, an unreadable or oversized state file, broken
// JSON or an ID of another type gives false rather than an error, and the caller then falls back
// to asking or refusing.
bool WorkspaceFolderBound(std::string_view path, std::string_view workspace_id) {
  auto folder = utils::ExpandPath(std::string(path));
  // An empty ID is refused up front, or a state file with an empty workspaceId would match it.
  if (!folder || !utils::IsDir(*folder) || workspace_id.empty()) return false;
  // 1 << 20 is 1,048,576 bytes, the limit passed to the read so that a huge file is not loaded
  // whole.
  constexpr std::size_t kMaxStateBytes = 1 << 20;
  auto text = utils::ReadRegularFile(utils::JoinPath(*folder, ".zelvo/workspace.json"), kMaxStateBytes);
  if (!text) return false;
  auto state = utils::ParseJSON(*text);
  if (!state || !state->is_object()) return false;
  auto id = state->find("workspaceId");
  return id != state->end() && id->is_string() && id->get<std::string>() == workspace_id;
}

std::optional<std::string> NormalizeBootstrapItem(std::string_view word) {
  // Words are compared exactly after trimming and lowercasing, so accented and plain spellings
  // each need an entry: " Fluxos " gives "flows". "all" is returned like a document key although
  // it is none, so callers must handle it before using the key as an item.
  static const std::vector<std::pair<std::string, std::vector<std::string>>> kWords{
      {"architecture", {"architecture", "arquitetura", "arquiteturas"}},
      {"domains", {"domains", "dominio", "dominios", "domínio", "domínios"}},
      {"flows", {"flows", "fluxo", "fluxos"}},
      {"adrs", {"adr", "adrs"}},
      {"knowledge", {"knowledge", "conhecimento"}},
      {"memory", {"memory", "memoria", "memória"}},
      {"all", {"all", "tudo", "todos"}},
  };
  const std::string value = utils::LowerASCII(utils::TrimSpace(word));
  for (const auto& [key, words] : kWords) {
    if (std::find(words.begin(), words.end(), value) != words.end()) return key;
  }
  return std::nullopt;
}

// There are three outcomes: a filled map is the user's choice, an empty optional means that no
// flag was given and the caller decides, and an error means a list that is empty or holds an
// unknown word.
Result<std::optional<std::map<std::string, bool>>> BootstrapItemsFromFlags(const BootstrapOptions& options) {
  using Items = std::optional<std::map<std::string, bool>>;
  // --all wins before the lists are looked at, so a wrong word in --only or --generate goes
  // unreported beside it.
  if (options.all) return Items(AllItems(true));
  std::string list = Trimmed(options.only);
  if (list.empty()) list = Trimmed(options.generate);
  if (list.empty()) {
    // Both lists are blank here. Only the given marks tell a flag that was left out from one
    // passed with nothing in it, which is refused.
    if (!options.generate_given && !options.only_given) return Items();
    return Fail("lista de documentos vazia");
  }
  auto items = AllItems(false);
  std::string_view rest = list;
  // For "flows, adr" the first turn cuts at index 5 and sets flows; the second finds no comma,
  // trims " adr", sets adrs and stops. The other four stay false. A trailing comma, as in
  // "flows,", leaves an empty part, which is refused.
  while (true) {
    const std::size_t comma = rest.find(',');
    const std::string part = Trimmed(rest.substr(0, comma));
    auto key = NormalizeBootstrapItem(part);
    if (!key) return Fail(Errorf("documento inválido: {}", part));
    // The rest of the list is not read after this word: "all,xyz" is accepted, while "xyz,all"
    // fails at its first part.
    if (*key == "all") return Items(AllItems(true));
    items[*key] = true;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return Items(items);
}

std::string BootstrapDocumentsText(const std::map<std::string, bool>& items) {
  std::string text;
  // Walks the labels rather than the map, whose keys are sorted: with adrs and domains on, the
  // text is "Domínios, ADRs". A missing key counts as off.
  for (const auto& [key, label] : DocumentLabels()) {
    auto found = items.find(key);
    if (found == items.end() || !found->second) continue;
    text += (text.empty() ? "" : ", ") + label;
  }
  return text;
}

Result<bootstrap::BootstrapRequest> CollectBootstrapRequest(const Edges& edges, const BootstrapOptions& options,
                                                       const config::Setup& setup, const std::string& project_dir) {
  std::ostream& out = edges.out;
  const bool interactive = !options.non_interactive;
  // The banner is part of the wizard, so a non-interactive run does not print it.
  if (interactive) {
    ui::RenderHeader(&out);
    out << "\nBootstrap de Projeto\n\nVault configurado:\n" << setup.vault_path << "\n\n";
    out.flush();
  }
  bootstrap::BootstrapRequest request;

  std::string project = Trimmed(options.project);
  if (project.empty()) {
    if (!interactive) return Fail("--project é obrigatório em modo não interativo");
    project = ZELVO_TRY(ui::PromptInput("Pasta do projeto:", ZELVO_TRY(utils::WorkingDir()), ui::ValidateRequired));
  }
  // LastRunFor and BaseName below work on the expanded path, not on the text as typed.
  request.project_path = ZELVO_TRY(utils::ExpandPath(project));

  // Non-interactive runs do not look up the last run, so an old record cannot stand in for a
  // missing flag.
  const LastRun last = interactive ? LastRunFor(project_dir, request.project_path) : LastRun{};
  request.project_name = Trimmed(options.name);
  if (request.project_name.empty()) {
    if (!interactive) return Fail("--name é obrigatório em modo não interativo");
    const std::string offered = last.name.empty() ? utils::BaseName(request.project_path) : last.name;
    request.project_name = ZELVO_TRY(ui::PromptInput("Nome do projeto:", offered, ui::ValidateRequired));
  }

  Destination destination = ZELVO_TRY(CollectBootstrapDestination(edges, interactive, options, setup, out));
  request.destination_asked = destination.destination;
  request.workspace_id = destination.id;
  request.workspace_name = destination.name;
  request.workspace_path = destination.path;

  // A runtime given by flag is only trimmed here; an unknown word is passed on in the request
  // unchanged.
  request.runtime_asked = Trimmed(options.runtime);
  if (request.runtime_asked.empty()) {
    if (!interactive) return Fail("--runtime é obrigatório em modo não interativo");
    const std::string answer =
        ZELVO_TRY(ui::PromptSelect("Runtime:", {"Claude Code", "Codex CLI"}, last.runtime.empty() ? "Codex CLI" : last.runtime));
    // There are two choices, so an answer other than "Claude Code" means Codex. The label is
    // turned back into the runtime's text form.
    request.runtime_asked = config::RuntimeText(answer == "Claude Code" ? config::Runtime::kClaude : config::Runtime::kCodex);
  }

  auto items = ZELVO_TRY(BootstrapItemsFromFlags(options));
  // No document flag was given: a script gets every document, while a user is asked.
  if (!items) {
    if (!interactive) {
      items = AllItems(true);
    } else {
      std::vector<std::string> labels;
      for (const auto& [key, label] : DocumentLabels()) labels.push_back(label);
      const auto chosen = ZELVO_TRY(ui::PromptMultiSelect("Documentos a gerar:", labels, labels));
      // Starting from a full map of false values keeps a key for each document, so unchosen ones
      // are recorded as off rather than missing.
      items = AllItems(false);
      for (const auto& [key, label] : DocumentLabels()) {
        (*items)[key] = std::find(chosen.begin(), chosen.end(), label) != chosen.end();
      }
    }
  }
  request.items = *items;

  // An explicit flag comes first, even when it says no; --yes then approves without asking, and
  // only then is the user asked. A non-interactive run with neither flag leaves the field at the
  // value it had in the new request.
  if (options.dangerous_readonly_given) {
    request.allow_dangerous_read_only = options.dangerous_readonly;
  } else if (options.yes) {
    request.allow_dangerous_read_only = true;
  } else if (interactive) {
    request.allow_dangerous_read_only =
        ZELVO_TRY(ui::PromptConfirm("Permitir modo read-only sem aprovações repetidas do runtime?", true));
  }
  return request;
}

}  // namespace zelvo::cmd
