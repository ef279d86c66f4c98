#include "bootstrap/run.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

#include "bootstrap/file_event.hpp"
#include "bootstrap/note_links.hpp"
#include "bootstrap/phases.hpp"
#include "bootstrap/runtime.hpp"
#include "bootstrap/scan.hpp"
#include "bootstrap/session.hpp"
#include "bootstrap/vault_documents.hpp"
#include "bootstrap/workspace_record.hpp"
#include "cloud_agents/cloud_agents.hpp"
#include "utils/clean_path.hpp"
#include "utils/files.hpp"
#include "utils/paths.hpp"
#include "utils/time_format.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::bootstrap {
namespace {

// The project walk reads listings on a second thread while the first records.
constexpr int kScanThreads = 2;

// One run's state, touched only by the run's thread.
class Run {
 public:
  Run(const ContextPtr& ctx, const edges::EngineEdges& edges, std::string project_dir, events::Emitter& events)
      : ctx_(ctx), edges_(edges), project_dir_(std::move(project_dir)), events_(events) {}

  Result<void> Execute(const config::Setup& setup, const BootstrapRequest& received) {
    ZELVO_TRY(Prepare(setup, received));
    // A killed run's temporary files go from every folder this one writes.
    StaleTemporarySweep sweep(files_started_);
    sweep.Folder(utils::JoinPath(utils::JoinPath(project_dir_, ".zelvo"), "bootstrap"));
    EmitStart();
    ZELVO_TRY(Scan());
    LoadCloudAgents();
    phases_ = selectedBootstrapPhases(request_.Items);
    emitPhaseSeed(events_, phases_);
    if (auto seeded = seedBootstrapProjectReadme(target_, request_, inventory_, session_, events_);
        !seeded && !Is(seeded.error(), utils::ErrReadOnly)) {
      return seeded;  // a README the user made read-only is reported and kept
    }
    for (std::size_t i = 0; i < phases_.size(); ++i) ZELVO_TRY(RunPhase(static_cast<int>(i)));
    ZELVO_TRY(Close());
    return {};
  }

 private:
  Result<void> Prepare(const config::Setup& setup, const BootstrapRequest& received) {
    request_ = ZELVO_TRY(normalizeBootstrapRequest(received));
    if (utils::IsBlank(setup.VaultPath)) {
      return Fail("Vault não configurado. Configure o Vault antes de executar o Bootstrap");
    }
    vault_ = ZELVO_TRY(utils::ExpandPath(setup.VaultPath));
    if (!utils::IsDir(vault_)) return Fail(Errorf("Vault configurado não encontrado: {}", vault_));
    target_ = ZELVO_TRY(resolveBootstrapTargetPath(vault_, request_));
    if (request_.destination == BootstrapDestination::kWorkspace) request_.WorkspacePath = target_;

    started_ = Now();
    // The kernel's file clock, not the edges' one, dates a killed run's
    // temporaries.
    files_started_ = utils::Clock::now();
    session_.ID = utils::FormatSessionID(started_);
    session_.ProjectName = request_.ProjectName;
    session_.ProjectPath = request_.ProjectPath;
    session_.Runtime = config::RuntimeText(request_.runtime);
    session_.Destination = BootstrapDestinationText(request_.destination);
    session_.WorkspaceID = request_.WorkspaceID;
    session_.WorkspaceName = request_.WorkspaceName;
    session_.WorkspacePath = request_.WorkspacePath;
    session_.TargetPath = target_;
    session_.Items = request_.Items;
    session_.AllowDangerousReadOnly = request_.AllowDangerousReadOnly;
    session_.VaultPath = vault_;
    session_.StartedAt = session_.UpdatedAt = utils::FormatRFC3339(started_);
    return saveNewBootstrapSession(project_dir_, session_, started_);
  }

  // Later saves keep the record current for the studio; a failed one must
  // not stop the run that it describes.
  void Save() {
    const utils::TimePoint now = Now();
    session_.UpdatedAt = utils::FormatRFC3339(now);
    (void)saveBootstrapSession(project_dir_, session_, now);
  }

  // The time the session, the notes and the events name.
  utils::TimePoint Now() const { return edges_.clock->Now(); }

  std::string Elapsed() const { return formatDuration(Now() - started_); }

  void Log(std::string message, events::EventLevel level, std::string step = "bootstrap", std::string target = {},
           events::EventStatus status = events::EventStatus::kNone) {
    events_.Emit(events::Event{.kind = events::EventKind::kBootstrapLog,
                               .step = std::move(step),
                               .target = std::move(target),
                               .message = std::move(message),
                               .status = status,
                               .level = level});
  }

  void EmitStart() {
    const utils::Json data{
        {"session_id", session_.ID},
        {"project_name", session_.ProjectName},
        {"project_path", session_.ProjectPath},
        {"runtime", session_.Runtime},
        {"started_at", session_.StartedAt},
        {"vault_path", vault_},
        {"target_path", target_},
        {"destination", session_.Destination},
        {"workspace_id", session_.WorkspaceID},
        {"workspace_name", session_.WorkspaceName},
        {"workspace_path", session_.WorkspacePath},
        {"allow_danger", session_.AllowDangerousReadOnly},
        {"items", request_.Items},
        {"selectedItems", selectedItemLabels(request_.Items)},
    };
    events_.Emit(events::Event{.kind = events::EventKind::kBootstrapStart,
                               .step = "bootstrap",
                               .message = "Bootstrap iniciado.",
                               .status = events::EventStatus::kRunning,
                               .level = events::EventLevel::kInfo,
                               .data = events::EventData::FromJSON(data)});
    Log("Carregando projeto selecionado com leitura restrita.", events::EventLevel::kInfo);
  }

  Result<void> Scan() {
    // The notes this run writes are not the project's files, wherever the
    // user keeps them.
    auto scanned = scanBootstrapProject(request_.ProjectPath, request_.Exclusions, kScanThreads, {vault_, target_});
    if (!scanned) {
      Log(scanned.error().message(), events::EventLevel::kError);
      return Fail(scanned.error());
    }
    inventory_ = std::move(*scanned);
    emitInventoryEvents(events_, inventory_);
    const utils::Json summary{{"files", inventory_.FileCount},
                              {"folders", inventory_.DirCount},
                              {"size_bytes", inventory_.SizeBytes},
                              {"stack", inventory_.Stack}};
    events_.Emit(events::Event{.kind = events::EventKind::kBootstrapAnalysisUpdate,
                               .step = "bootstrap",
                               .target = "summary",
                               .message = "Inventário técnico concluído.",
                               .status = events::EventStatus::kConfigured,
                               .level = events::EventLevel::kSuccess,
                               .data = events::EventData::FromJSON(summary)});
    Log(fmt::format("Projeto carregado: {} arquivos e {} pastas.", inventory_.FileCount, inventory_.DirCount),
        events::EventLevel::kSuccess);
    if (!inventory_.Stack.empty()) {
      Log("Stack detectada: " + fmt::format("{}", fmt::join(inventory_.Stack, " / ")), events::EventLevel::kSuccess);
    }
    if (request_.destination == BootstrapDestination::kWorkspace) {
      Log("Destino selecionado: Workspace " + request_.WorkspaceName + ". A sincronização será manual após a geração.",
          events::EventLevel::kWarning, "workspace", request_.WorkspaceID);
    } else {
      Log("Aviso: escrita via fallback local restrito ao Vault configurado.", events::EventLevel::kWarning);
    }
    return {};
  }

  void LoadCloudAgents() {
    auto bundle =
        cloud_agents::loadBootstrapCloudAgents(ctx_, project_dir_, config::RuntimeText(request_.runtime), events_);
    agents_ = std::move(bundle.Agents);
    session_.CloudAgents = cloud_agents::bootstrapCloudAgentItems(agents_);
    Save();
  }

  Result<void> PhaseError(const bootstrapPhase& phase, const Error& error) {
    events_.Emit(events::Event{.kind = events::EventKind::kBootstrapPhaseError,
                               .step = phase.ID,
                               .message = error.message(),
                               .status = events::EventStatus::kError,
                               .level = events::EventLevel::kError});
    return Fail(error);
  }

  void Progress(const bootstrapPhase& phase, int index, double phase_progress, std::string message,
                events::EventLevel level) {
    const int total = static_cast<int>(phases_.size());
    events_.Emit(events::Event{.kind = events::EventKind::kBootstrapPhaseProgress,
                               .step = phase.ID,
                               .message = std::move(message),
                               .status = events::EventStatus::kRunning,
                               .level = level,
                               .data = events::EventData::Of(BootstrapProgress{
                                   progressPercent(index, total, phase_progress), index + 1, total, Elapsed()})});
  }

  Result<void> RunPhase(int index) {
    const bootstrapPhase& phase = phases_[static_cast<std::size_t>(index)];
    const auto phase_started = Now();
    session_.CurrentPhase = phase.Number;
    Save();
    events_.Emit(events::Event{
        .kind = events::EventKind::kBootstrapPhaseStart,
        .step = phase.ID,
        .message = "Executando " + phase.Title,
        .status = events::EventStatus::kRunning,
        .level = events::EventLevel::kPurple,
        .data = events::EventData::Of(BootstrapPhaseStatus{phase.ID, phase.Title, phase.Description, "running", ""})});
    Progress(phase, index, 0, phase.Title + " em andamento.", events::EventLevel::kPurple);

    auto prompt = renderBootstrapPrompt(phase, request_, target_, inventory_, agents_, Now());
    if (!prompt) return PhaseError(phase, prompt.error());
    auto output = invokeBootstrapRuntime(ctx_, *edges_.runner, *prompt, events_, request_);
    if (!output) return PhaseError(phase, output.error());

    auto documents = parseBootstrapFiles(*output);
    if (documents.empty()) {
      documents.emplace(resolveBootstrapPhaseFiles(phase, request_).front(),
                        ensureMarkdownDocument(phase.Title, *output, projectLink(request_)));
    }
    for (const auto& [path, content] : documents) ZELVO_TRY(WriteDocument(phase, path, content));

    const std::string phase_time = formatDuration(Now() - phase_started);
    session_.CompletedPhase.push_back(phase.ID);
    Save();
    events_.Emit(events::Event{.kind = events::EventKind::kBootstrapPhaseSuccess,
                               .step = phase.ID,
                               .message = phase.Title + " concluída em " + phase_time,
                               .status = events::EventStatus::kDone,
                               .level = events::EventLevel::kSuccess,
                               .data = events::EventData::Of(BootstrapPhaseStatus{
                                   phase.ID, phase.Title, phase.Description, "done", phase_time})});
    Progress(phase, index, 1, phase.Title + " concluída.", events::EventLevel::kSuccess);
    return {};
  }

  // Writes one block of the runtime's answer. A block outside the target
  // folder fails the phase (the answer is hostile); a block in a hidden place
  // is skipped with a warning; a note the file system refuses (read-only,
  // a name too long) is reported and the other blocks still go in.
  Result<void> WriteDocument(const bootstrapPhase& phase, const std::string& path, const std::string& content) {
    auto clean = cleanVaultRelPath(path);
    if (!clean) return FileError(phase, path, path, clean.error());
    if (auto hidden = hiddenVaultPart(*clean)) {
      Log(fmt::format("Bloco ignorado: {} fica em {}, e o Bootstrap grava apenas notas", *clean, *hidden),
          events::EventLevel::kWarning, phase.ID, path, events::EventStatus::kSkipped);
      return {};
    }
    VaultWrite written = writeBootstrapVaultFile(target_, path, content);
    if (!written.result) {
      const Error error =
          Wrap(written.result.error(), fmt::format("não foi possível gravar {}: %w", written.clean_path));
      (void)FileError(phase, path, written.clean_path, error);
      session_.Files = upsertBootstrapFile(std::move(session_.Files), {written.clean_path, "error"});
      Save();
      return {};
    }
    BootstrapFileItem item{written.clean_path, written.status};
    session_.Files = upsertBootstrapFile(std::move(session_.Files), item);
    Save();
    events_.Emit(bootstrapFileEvent(phase.ID, path, "Arquivo " + written.status + ": " + path, item));
    return {};
  }

  Result<void> FileError(const bootstrapPhase& phase, const std::string& path, const std::string& clean_path,
                         const Error& error) {
    events_.Emit(bootstrapFileEvent(phase.ID, path, error.message(), BootstrapFileItem{clean_path, "error"}));
    return Fail(error);
  }

  Result<void> Close() {
    for (auto& item : writeMissingPhaseNotes(target_, request_, events_)) {
      session_.Files = upsertBootstrapFile(std::move(session_.Files), std::move(item));
    }
    const BootstrapCompletion completion =
        ZELVO_TRY(writeBootstrapSnapshot(target_, request_, inventory_, session_, started_, Now(), events_));
    for (const auto& item : completion.Files) session_.Files = upsertBootstrapFile(std::move(session_.Files), item);
    session_.SnapshotPath = completion.SnapshotPath;
    session_.TimelinePath = completion.TimelinePath;
    session_.Elapsed = Elapsed();
    std::tie(session_.CreatedFiles, session_.UpdatedFiles) = countBootstrapFiles(session_.Files);
    if (request_.destination == BootstrapDestination::kWorkspace) {
      ZELVO_TRY(recordBootstrapInWorkspace(target_, session_));
      session_.WorkspaceDirty = true;
      Log("Bootstrap registrado no Workspace e marcado como pendente de sincronização.", events::EventLevel::kWarning,
          "workspace", request_.WorkspaceID, events::EventStatus::kPending);
    }
    Save();
    const utils::Json done{
        {"session_id", session_.ID},
        {"project_name", session_.ProjectName},
        {"project_path", session_.ProjectPath},
        {"runtime", session_.Runtime},
        {"destination", session_.Destination},
        {"workspace_id", session_.WorkspaceID},
        {"workspace_name", session_.WorkspaceName},
        {"workspace_path", session_.WorkspacePath},
        {"target_path", session_.TargetPath},
        {"workspace_dirty", session_.WorkspaceDirty},
        {"items", session_.Items},
        {"allow_dangerous_read_only", session_.AllowDangerousReadOnly},
        {"cloud_agents", utils::Json::parse(utils::DumpJSON(utils::OrderedJson(session_.CloudAgents)))},
        {"vault_path", session_.VaultPath},
        {"elapsed", session_.Elapsed},
        {"files", utils::Json::parse(utils::DumpJSON(utils::OrderedJson(session_.Files)))},
        {"created_files", session_.CreatedFiles},
        {"updated_files", session_.UpdatedFiles},
        {"readme_path", session_.ReadmePath},
        {"snapshot_path", session_.SnapshotPath},
        {"timeline_path", session_.TimelinePath},
    };
    events_.Emit(events::Event{.kind = events::EventKind::kBootstrapDone,
                               .step = "bootstrap",
                               .message = "Bootstrap concluído em " + Elapsed() + ".",
                               .status = events::EventStatus::kDone,
                               .level = events::EventLevel::kSuccess,
                               .data = events::EventData::FromJSON(done)});
    return {};
  }

  ContextPtr ctx_;
  edges::EngineEdges edges_;
  std::string project_dir_;
  events::Emitter& events_;
  BootstrapRequest request_;
  std::string vault_;
  std::string target_;
  utils::TimePoint started_;
  utils::TimePoint files_started_;
  BootstrapSession session_;
  projectInventory inventory_;
  std::vector<cloud::CloudAgentDetail> agents_;
  std::vector<bootstrapPhase> phases_;
};

}  // namespace

void to_json(utils::OrderedJson& json, const BootstrapProgress& p) {
  json = utils::OrderedJson{{"percent", p.Percent}, {"phase", p.Phase}, {"total", p.Total}, {"elapsed", p.Elapsed}};
}

int progressPercent(int index, int total, double phase_progress) {
  if (total <= 0) return 0;
  double value = (static_cast<double>(index) + phase_progress) / static_cast<double>(total) * 100.0;
  value = std::min(value, 100.0);
  return static_cast<int>(value + 0.5);
}

Result<void> RunBootstrap(const ContextPtr& ctx, const edges::EngineEdges& edges, const std::string& project_dir,
                          const config::Setup& setup, const BootstrapRequest& request, events::Emitter* emitter) {
  Run run(ctx ? ctx : Context::Background(), edges, project_dir, events::OrNop(emitter));
  return run.Execute(setup, request);
}

}  // namespace zelvo::bootstrap
