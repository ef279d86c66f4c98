/*
 * Checks a folder chosen as the vault, or fills it with the base template, and reports both
 * outcomes as a VaultAnalysis. AnalyzeStudioVault inspects the folder as it is, and
 * CreateStudioVaultTemplate writes the template through a write session and then inspects the
 * result. Both store the folder in the project's configuration, register it with Obsidian only
 * when the template is complete, and emit an event built from the same analysis.
 */
#include "studio/setup/vault_analysis.hpp"

#include <cerrno>
#include <sys/stat.h>

#include <fmt/format.h>

#include "config/project_file.hpp"
#include "installer/obsidian.hpp"
#include "obsidian/registration.hpp"
#include "studio/setup/studio_setup.hpp"
#include "utils/files.hpp"
#include "utils/paths.hpp"
#include "vault/vault.hpp"
#include "write/plain_writer.hpp"
#include "write/write_session.hpp"

namespace zelvo::studio::setup {
namespace {

Result<void> SaveVaultChoice(const edges::Environment& environment, const std::string& project_dir,
                             const std::string& vault_path) {
  // Starts from the stored setup so that changing the vault keeps the project's other choices.
  config::Setup setup = StudioSetup(environment, project_dir);
  setup.vault_path = vault_path;
  setup.ApplyDefaults(project_dir);
  write::PlainWriter plain;
  return config::SaveProject(plain, project_dir, setup);
}

Result<void> RegisterWhenObsidianInstalled(const edges::EngineEdges& engine, const std::string& vault_path) {
  // A machine without Obsidian counts as success, with nothing registered.
  if (!installer::IsObsidianInstalled(*engine.runner, engine.environment)) return {};
  return obsidian::EnsureVaultConfigured(engine.environment, vault_path);
}

// The kind says which operation ran; `complete` alone picks the status and level, so an incomplete
// vault is a pending warning under either kind.
events::Event VaultEvent(events::EventKind kind, const VaultAnalysis& analysis) {
  return events::Event{.kind = kind,
                       .step = "vault",
                       .target = "vault",
                       .message = analysis.message,
                       .status = analysis.complete ? events::EventStatus::kConfigured : events::EventStatus::kPending,
                       .level = analysis.complete ? events::EventLevel::kSuccess : events::EventLevel::kWarning};
}

std::string JoinMissing(const std::vector<std::string>& missing) {
  return fmt::format("{}", fmt::join(missing, ", "));
}

}  // namespace

void to_json(utils::OrderedJson& json, const VaultAnalysis& analysis) {
  json = utils::OrderedJson::object();
  json["path"] = analysis.path;
  json["exists"] = analysis.exists;
  json["is_directory"] = analysis.is_directory;
  json["writable"] = analysis.writable;
  json["complete"] = analysis.complete;
  // Null means the path was not found and nothing was compared; an empty list comes from a
  // complete vault or from a path that is not a directory.
  json["missing"] = analysis.missing ? utils::OrderedJson(*analysis.missing) : utils::OrderedJson(nullptr);
  json["message"] = analysis.message;
}

// A path that is absent or not a directory is a successful answer with a message, returned before
// the choice is saved or an event is sent. Only a real directory gets as far as the configuration.
Result<VaultAnalysis> AnalyzeStudioVault(const edges::EngineEdges& engine, const std::string& project_dir,
                                         const std::string& chosen_path, events::Emitter* emitter) {
  VaultAnalysis analysis;
  analysis.path = ZELVO_TRY(utils::ExpandPath(chosen_path));
  struct stat info {};
  // Follows symbolic links, so a link to a directory counts as a directory.
  if (::stat(analysis.path.c_str(), &info) != 0) {
    // ENOTDIR means a parent in the path is a file, as in "/work/notes.txt/vault", so nothing can
    // exist there. Other reasons, such as a denied permission, leave the question open and are
    // returned as errors.
    if (errno == ENOENT || errno == ENOTDIR) {
      analysis.message = "Diretório não encontrado.";
      return analysis;
    }
    return Fail(Errorf("stat {}: {}", analysis.path, utils::SystemReason(errno)));
  }
  analysis.exists = true;
  analysis.is_directory = S_ISDIR(info.st_mode);
  // From here on the JSON carries a list instead of null.
  analysis.missing = std::vector<std::string>{};
  if (!analysis.is_directory) {
    analysis.message = "O caminho selecionado não é um diretório.";
    return analysis;
  }
  // An unwritable folder does not end the analysis: its missing items are still listed and the
  // choice is still saved.
  if (auto probe = utils::IsWritableDir(analysis.path); !probe) {
    analysis.message = "O diretório foi selecionado, mas não parece gravável: " + probe.error().message();
  } else {
    analysis.writable = true;
  }
  analysis.missing = vault::MissingPaths(analysis.path);
  analysis.complete = analysis.missing->empty();
  if (analysis.complete) {
    analysis.message = "Vault selecionado já possui o template base do Zelvo.";
    // Comes before the save, so a failed registration leaves the stored vault choice as it was and
    // sends no event.
    ZELVO_TRY(RegisterWhenObsidianInstalled(engine, analysis.path));
  } else if (analysis.message.empty()) {
    analysis.message = fmt::format("Vault selecionado não possui o template base do Zelvo ({} itens ausentes).",
                                   analysis.missing->size());
  }
  // Saved for incomplete vaults too, and before the event, so a listener that hears of the
  // analysis finds the choice already stored.
  ZELVO_TRY(SaveVaultChoice(engine.environment, project_dir, analysis.path));
  events::OrNop(emitter).Emit(VaultEvent(events::EventKind::kVaultAnalyzed, analysis));
  return analysis;
}

Result<VaultAnalysis> CreateStudioVaultTemplate(const edges::EngineEdges& engine, const std::string& project_dir,
                                                const std::string& chosen_path, events::Emitter* emitter) {
  events::Emitter& events = events::OrNop(emitter);
  std::string path = ZELVO_TRY(utils::ExpandPath(chosen_path));
  // The template goes into an existing folder only; the chosen folder itself is not created here.
  if (!utils::IsDir(path)) return Fail(Errorf("diretório do Vault inválido: {}", path));
  config::Setup setup = StudioSetup(engine.environment, project_dir);
  // vault::Ensure takes its target from the setup, so the chosen path must be in place before that
  // call.
  setup.vault_path = path;
  setup.ApplyDefaults(project_dir);

  auto session = ZELVO_TRY(write::NewWriteSession(write::WriteSessionOptions{.project_dir = project_dir}));
  events.Emit(events::Event{.kind = events::EventKind::kConfigStart,
                            .step = "vault",
                            .target = "vault",
                            .message = "Criando template base do Vault...",
                            .status = events::EventStatus::kInstalling,
                            .level = events::EventLevel::kInfo});
  // A failure is both emitted and returned, and leaves before Finish and SaveProject, so the
  // configuration keeps its earlier vault.
  if (auto written = vault::Ensure(*session, false, setup); !written) {
    events.Emit(events::Event{.kind = events::EventKind::kConfigError,
                              .step = "vault",
                              .target = "vault",
                              .message = written.error().message(),
                              .status = events::EventStatus::kError,
                              .level = events::EventLevel::kError});
    return Fail(written.error());
  }
  // The session is finished before the configuration is saved, so the project points to the new
  // vault only once its files are recorded.
  ZELVO_TRY(session->Finish());
  write::PlainWriter plain;
  ZELVO_TRY(config::SaveProject(plain, project_dir, setup));

  VaultAnalysis analysis;
  analysis.path = path;
  analysis.exists = true;
  analysis.is_directory = true;
  // Keeps only the yes or no; the probe's reason is dropped.
  analysis.writable = static_cast<bool>(utils::IsWritableDir(path));
  // Looks at the folder again instead of trusting the write, so an item that is still absent shows
  // up in the answer.
  analysis.missing = vault::MissingPaths(path);
  analysis.complete = analysis.missing->empty();
  if (!analysis.complete) {
    // Names the items rather than counting them: "a" and "b" become "a, b".
    analysis.message = "Template base criado parcialmente; ainda há itens ausentes: " + JoinMissing(*analysis.missing);
  } else {
    analysis.message = "Template base do Vault criado com sucesso.";
    ZELVO_TRY(RegisterWhenObsidianInstalled(engine, path));
  }
  // Sent for a partial template as well; its pending status and warning level tell it apart from a
  // complete one.
  events.Emit(VaultEvent(events::EventKind::kConfigSuccess, analysis));
  return analysis;
}

}  // namespace zelvo::studio::setup
