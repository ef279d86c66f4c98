/*
 * Drives one bootstrap run from the received request to the closing notes. RunBootstrap builds a
 * Run whose Execute prepares the session, scans the project, loads the cloud agents, takes each
 * selected phase through the runtime and closes with the snapshot and the final record. The steps
 * share the Run's fields, so their order matters: Prepare settles the request, the folders and the
 * session, and Scan fills the inventory the prompts are made from. Progress goes out as events,
 * while the session record is saved again after each notable change, so the file on disk follows
 * the run.
 */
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
#include "edges/http_transport.hpp"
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
  // The edges are copied, but the emitter is held by reference and must outlive the Run.
  Run(const ContextPtr& ctx, const edges::EngineEdges& edges, std::string project_dir, events::Emitter& events)
      : ctx_(ctx), edges_(edges), project_dir_(std::move(project_dir)), events_(events) {}

  Result<void> Execute(const config::Setup& setup, const BootstrapRequest& received) {
    // Comes first because the later steps read the fields it fills. A failure here returns before
    // the start event, so the caller learns of it through the result alone.
    ZELVO_TRY(Prepare(setup, received));
    // A killed run's temporary files go from every folder this one writes.
    StaleTemporarySweep sweep(files_started_);
    // The session records live under the project folder, which need not be the target folder.
    sweep.Folder(utils::JoinPath(utils::JoinPath(project_dir_, ".zelvo"), "bootstrap"));
    EmitStart();
    ZELVO_TRY(Scan());
    LoadCloudAgents();
    // Needs the normalised items, where each of the six keys has a value. The order of this list
    // is the order in which the phases run.
    phases_ = SelectedBootstrapPhases(request_.items);
    EmitPhaseSeed(events_, phases_);
    if (auto seeded = SeedBootstrapProjectReadme(target_, request_, inventory_, session_, events_);
        !seeded && !Is(seeded.error(), utils::ErrReadOnly)) {
      return seeded;  // a README the user made read-only is reported and kept
    }
    // The first failing phase ends the run: Close is not reached and no done event goes out. The
    // record on disk then still names the phase that was running and lists those completed before
    // it.
    for (std::size_t i = 0; i < phases_.size(); ++i) ZELVO_TRY(RunPhase(static_cast<int>(i)));
    ZELVO_TRY(Close());
    return {};
  }

 private:
  Result<void> Prepare(const config::Setup& setup, const BootstrapRequest& received) {
    // From here on the run reads `request_`; `received` may still hold blank names and unresolved
    // choices.
    request_ = ZELVO_TRY(NormalizeBootstrapRequest(received));
    if (utils::IsBlank(setup.vault_path)) {
      return Fail("Vault não configurado. Configure o Vault antes de executar o Bootstrap");
    }
    vault_ = ZELVO_TRY(utils::ExpandPath(setup.vault_path));
    if (!utils::IsDir(vault_)) return Fail(Errorf("Vault configurado não encontrado: {}", vault_));
    target_ = ZELVO_TRY(ResolveBootstrapTargetPath(vault_, request_));
    // Puts the expanded folder in place of the user's text, so the session, the prompts and the
    // events name the path that is really written to. Must come before the session copies it
    // below.
    if (request_.destination == BootstrapDestination::kWorkspace) request_.workspace_path = target_;

    // One reading serves the session id, the start time in the record, the elapsed times and the
    // snapshot, so they agree with each other.
    started_ = Now();
    // The kernel's file clock, not the edges' one, dates a killed run's
    // temporaries.
    files_started_ = utils::Clock::now();
    session_.id = utils::FormatSessionID(started_);
    session_.project_name = request_.project_name;
    session_.project_path = request_.project_path;
    session_.runtime = config::RuntimeText(request_.runtime);
    session_.destination = BootstrapDestinationText(request_.destination);
    session_.workspace_id = request_.workspace_id;
    session_.workspace_name = request_.workspace_name;
    session_.workspace_path = request_.workspace_path;
    session_.target_path = target_;
    session_.items = request_.items;
    session_.allow_dangerous_read_only = request_.allow_dangerous_read_only;
    session_.vault_path = vault_;
    session_.started_at = session_.updated_at = utils::FormatRFC3339(started_);
    // Unlike the later saves, a failure here stops the run: nothing has been scanned or sent to
    // the runtime yet.
    return SaveNewBootstrapSession(project_dir_, session_, started_);
  }

  // Later saves keep the record current for the studio; a failed one must
  // not stop the run that it describes.
  void Save() {
    // Read once, so the record's updated_at and the time handed to the save are the same instant.
    const utils::TimePoint now = Now();
    session_.updated_at = utils::FormatRFC3339(now);
    (void)SaveBootstrapSession(project_dir_, session_, now);
  }

  // The time the session, the notes and the events name.
  utils::TimePoint Now() const { return edges_.clock->Now(); }

  std::string Elapsed() const { return FormatDuration(Now() - started_); }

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
    // `items` carries the whole map with its false entries, while `selectedItems` carries the
    // labels made from it.
    const utils::Json data{
        {"session_id", session_.id},
        {"project_name", session_.project_name},
        {"project_path", session_.project_path},
        {"runtime", session_.runtime},
        {"started_at", session_.started_at},
        {"vault_path", vault_},
        {"target_path", target_},
        {"destination", session_.destination},
        {"workspace_id", session_.workspace_id},
        {"workspace_name", session_.workspace_name},
        {"workspace_path", session_.workspace_path},
        {"allow_danger", session_.allow_dangerous_read_only},
        {"items", request_.items},
        {"selectedItems", SelectedItemLabels(request_.items)},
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
    auto scanned = ScanBootstrapProject(request_.project_path, request_.exclusions, kScanThreads, {vault_, target_});
    if (!scanned) {
      // The scan belongs to no phase, so its failure is reported as a log entry rather than
      // through PhaseError.
      Log(scanned.error().message(), events::EventLevel::kError);
      return Fail(scanned.error());
    }
    // Moved out, so `scanned` must not be read below this line.
    inventory_ = std::move(*scanned);
    EmitInventoryEvents(events_, inventory_);
    const utils::Json summary{{"files", inventory_.file_count},
                              {"folders", inventory_.dir_count},
                              {"size_bytes", inventory_.size_bytes},
                              {"stack", inventory_.stack}};
    events_.Emit(events::Event{.kind = events::EventKind::kBootstrapAnalysisUpdate,
                               .step = "bootstrap",
                               .target = "summary",
                               .message = "Inventário técnico concluído.",
                               .status = events::EventStatus::kConfigured,
                               .level = events::EventLevel::kSuccess,
                               .data = events::EventData::FromJSON(summary)});
    Log(fmt::format("Projeto carregado: {} arquivos e {} pastas.", inventory_.file_count, inventory_.dir_count),
        events::EventLevel::kSuccess);
    // A project with no detected stack gets no line at all; two entries such as "Go" and "React"
    // would read "Go / React".
    if (!inventory_.stack.empty()) {
      Log("Stack detectada: " + fmt::format("{}", fmt::join(inventory_.stack, " / ")), events::EventLevel::kSuccess);
    }
    if (request_.destination == BootstrapDestination::kWorkspace) {
      Log("Destino selecionado: Workspace " + request_.workspace_name + ". A sincronização será manual após a geração.",
          events::EventLevel::kWarning, "workspace", request_.workspace_id);
    } else {
      Log("Aviso: escrita via fallback local restrito ao Vault configurado.", events::EventLevel::kWarning);
    }
    return {};
  }

  // Returns nothing, so the run goes on with whatever agents the bundle holds, an empty list
  // included. Must run before the phases, whose prompts take `agents_`.
  void LoadCloudAgents() {
    // The session is the one the command's environment names.
    const cloud::Access access{edges_.environment, edges::CurlTransport()};
    auto bundle = cloud_agents::LoadBootstrapCloudAgents(ctx_, access, project_dir_,
                                                         config::RuntimeText(request_.runtime), events_);
    agents_ = std::move(bundle.agents);
    // The record gets the items derived from the agents; the full details stay in `agents_` for
    // the prompts.
    session_.cloud_agents = cloud_agents::BootstrapCloudAgentItems(agents_);
    Save();
  }

  // Emits the error against the phase and hands the same error back, so a caller can report and
  // leave in one return statement.
  Result<void> PhaseError(const BootstrapPhase& phase, const Error& error) {
    events_.Emit(events::Event{.kind = events::EventKind::kBootstrapPhaseError,
                               .step = phase.id,
                               .message = error.message(),
                               .status = events::EventStatus::kError,
                               .level = events::EventLevel::kError});
    return Fail(error);
  }

  // `index` is 0-based and `phase_progress` runs from 0 to 1 within that phase. With four phases,
  // index 1 at 1 reports 50 percent and shows as phase 2 of 4.
  void Progress(const BootstrapPhase& phase, int index, double phase_progress, std::string message,
                events::EventLevel level) {
    const int total = static_cast<int>(phases_.size());
    events_.Emit(events::Event{.kind = events::EventKind::kBootstrapPhaseProgress,
                               .step = phase.id,
                               .message = std::move(message),
                               .status = events::EventStatus::kRunning,
                               .level = level,
                               .data = events::EventData::Of(BootstrapProgress{
                                   ProgressPercent(index, total, phase_progress), index + 1, total, Elapsed()})});
  }

  // Takes one phase through its cycle: record it as current, render the prompt, call the runtime,
  // write the blocks of the answer, record it as completed. Prompt and runtime errors leave
  // through PhaseError; a block outside the target folder leaves through FileError, after the
  // blocks before it were written.
  Result<void> RunPhase(int index) {
    const BootstrapPhase& phase = phases_[static_cast<std::size_t>(index)];
    const auto phase_started = Now();
    // The record keeps the phase's own number, which can differ from its position among the
    // selected phases that the progress events show.
    session_.current_phase = phase.number;
    // Saved before the runtime is called, so a run killed during the call leaves a record that
    // names this phase.
    Save();
    events_.Emit(events::Event{
        .kind = events::EventKind::kBootstrapPhaseStart,
        .step = phase.id,
        .message = "Executando " + phase.title,
        .status = events::EventStatus::kRunning,
        .level = events::EventLevel::kPurple,
        .data = events::EventData::Of(BootstrapPhaseStatus{phase.id, phase.title, phase.description, "running", ""})});
    Progress(phase, index, 0, phase.title + " em andamento.", events::EventLevel::kPurple);

    auto prompt = RenderBootstrapPrompt(phase, request_, target_, inventory_, agents_, Now());
    if (!prompt) return PhaseError(phase, prompt.error());
    auto output = InvokeBootstrapRuntime(ctx_, *edges_.runner, *prompt, events_, request_);
    if (!output) return PhaseError(phase, output.error());

    auto documents = ParseBootstrapFiles(*output);
    // An answer without file blocks is not lost: the whole text becomes the phase's first file.
    // front() needs a non-empty list, so ResolveBootstrapPhaseFiles has to name at least one file
    // for each phase.
    if (documents.empty()) {
      documents.emplace(ResolveBootstrapPhaseFiles(phase, request_).front(),
                        EnsureMarkdownDocument(phase.title, *output, ProjectLink(request_)));
    }
    for (const auto& [path, content] : documents) ZELVO_TRY(WriteDocument(phase, path, content));

    // Covers the prompt, the runtime call and the writing. Kept in a variable so the message and
    // the payload show the same duration.
    const std::string phase_time = FormatDuration(Now() - phase_started);
    // Reached once every block was written, skipped or refused by the file system; a refused note
    // does not keep the phase from counting as completed.
    session_.completed_phase.push_back(phase.id);
    Save();
    events_.Emit(events::Event{.kind = events::EventKind::kBootstrapPhaseSuccess,
                               .step = phase.id,
                               .message = phase.title + " concluída em " + phase_time,
                               .status = events::EventStatus::kDone,
                               .level = events::EventLevel::kSuccess,
                               .data = events::EventData::Of(BootstrapPhaseStatus{
                                   phase.id, phase.title, phase.description, "done", phase_time})});
    // Ends at the percent where the next phase starts: with four phases, index 0 at 1 and index 1
    // at 0 both give 25, so the bar does not jump back.
    Progress(phase, index, 1, phase.title + " concluída.", events::EventLevel::kSuccess);
    return {};
  }

  // Writes one block of the runtime's answer. A block outside the target
  // folder fails the phase (the answer is hostile); a block in a hidden place
  // is skipped with a warning; a note the file system refuses (read-only,
  // a name too long) is reported and the other blocks still go in.
  Result<void> WriteDocument(const BootstrapPhase& phase, const std::string& path, const std::string& content) {
    // Checked before anything is written. There is no clean path to report on failure, so the raw
    // one fills both places in the event.
    auto clean = CleanVaultRelPath(path);
    if (!clean) return FileError(phase, path, path, clean.error());
    // A skipped block leaves a warning in the log but no entry in the session's file list.
    if (auto hidden = HiddenVaultPart(*clean)) {
      Log(fmt::format("Bloco ignorado: {} fica em {}, e o Bootstrap grava apenas notas", *clean, *hidden),
          events::EventLevel::kWarning, phase.id, path, events::EventStatus::kSkipped);
      return {};
    }
    VaultWrite written = WriteBootstrapVaultFile(target_, path, content);
    if (!written.result) {
      // Formatted in two steps: fmt fills in the path and leaves %w alone, which Wrap then
      // replaces with the cause.
      const Error error =
          Wrap(written.result.error(), fmt::format("não foi possível gravar {}: %w", written.clean_path));
      (void)FileError(phase, path, written.clean_path, error);
      // The list is moved into the call and replaced by the one that comes back, which avoids
      // copying it for each file.
      session_.files = UpsertBootstrapFile(std::move(session_.files), {written.clean_path, "error"});
      Save();
      return {};
    }
    BootstrapFileItem item{written.clean_path, written.status};
    session_.files = UpsertBootstrapFile(std::move(session_.files), item);
    Save();
    // The event names the path as the runtime wrote it, while the item and the session hold the
    // cleaned one.
    events_.Emit(BootstrapFileEvent(phase.id, path, "Arquivo " + written.status + ": " + path, item));
    return {};
  }

  // Emits the failure and returns it, leaving the outcome to WriteDocument: it returns the error
  // for a path outside the target and drops it for a refused write.
  Result<void> FileError(const BootstrapPhase& phase, const std::string& path, const std::string& clean_path,
                         const Error& error) {
    events_.Emit(BootstrapFileEvent(phase.id, path, error.message(), BootstrapFileItem{clean_path, "error"}));
    return Fail(error);
  }

  // The order builds up the record: notes for missing phase files first, so the session handed to
  // the snapshot already lists them, then the snapshot's own files, then the counts, then the
  // workspace entry, and last the save and the done event.
  Result<void> Close() {
    for (auto& item : WriteMissingPhaseNotes(target_, request_, events_)) {
      session_.files = UpsertBootstrapFile(std::move(session_.files), std::move(item));
    }
    const BootstrapCompletion completion =
        ZELVO_TRY(WriteBootstrapSnapshot(target_, request_, inventory_, session_, started_, Now(), events_));
    for (const auto& item : completion.files) session_.files = UpsertBootstrapFile(std::move(session_.files), item);
    session_.snapshot_path = completion.snapshot_path;
    session_.timeline_path = completion.timeline_path;
    session_.elapsed = Elapsed();
    // Counted after the snapshot's files have joined the list, so they are part of the totals.
    std::tie(session_.created_files, session_.updated_files) = CountBootstrapFiles(session_.files);
    if (request_.destination == BootstrapDestination::kWorkspace) {
      // A failure here returns before the final save and the done event. The dirty flag is set
      // after the call, so it marks a bootstrap the workspace has really recorded.
      ZELVO_TRY(RecordBootstrapInWorkspace(target_, session_, Now()));
      session_.workspace_dirty = true;
      Log("Bootstrap registrado no Workspace e marcado como pendente de sincronização.", events::EventLevel::kWarning,
          "workspace", request_.workspace_id, events::EventStatus::kPending);
    }
    Save();
    // The agent and file lists have encoders for OrderedJson only, so they are dumped to text and
    // parsed back into the plain Json that the event data takes.
    const utils::Json done{
        {"session_id", session_.id},
        {"project_name", session_.project_name},
        {"project_path", session_.project_path},
        {"runtime", session_.runtime},
        {"destination", session_.destination},
        {"workspace_id", session_.workspace_id},
        {"workspace_name", session_.workspace_name},
        {"workspace_path", session_.workspace_path},
        {"target_path", session_.target_path},
        {"workspace_dirty", session_.workspace_dirty},
        {"items", session_.items},
        {"allow_dangerous_read_only", session_.allow_dangerous_read_only},
        {"cloud_agents", utils::Json::parse(utils::DumpJSON(utils::OrderedJson(session_.cloud_agents)))},
        {"vault_path", session_.vault_path},
        {"elapsed", session_.elapsed},
        {"files", utils::Json::parse(utils::DumpJSON(utils::OrderedJson(session_.files)))},
        {"created_files", session_.created_files},
        {"updated_files", session_.updated_files},
        {"readme_path", session_.readme_path},
        {"snapshot_path", session_.snapshot_path},
        {"timeline_path", session_.timeline_path},
    };
    // Goes out after the final save, so a listener that opens the record on this event does not
    // find an earlier stage of it.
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
  // Where the session record is kept; the folder that is scanned is `request_.project_path`.
  std::string project_dir_;
  // Borrowed from the caller, not owned.
  events::Emitter& events_;
  BootstrapRequest request_;
  std::string vault_;
  // Equal to `vault_` unless the destination is a workspace.
  std::string target_;
  utils::TimePoint started_;
  utils::TimePoint files_started_;
  BootstrapSession session_;
  ProjectInventory inventory_;
  std::vector<cloud::CloudAgentDetail> agents_;
  // Set once in Execute and then left alone: RunPhase holds a reference into it for the length of
  // a phase, which a change to the vector could leave dangling.
  std::vector<BootstrapPhase> phases_;
};

}  // namespace

void to_json(utils::OrderedJson& json, const BootstrapProgress& p) {
  json = utils::OrderedJson{{"percent", p.percent}, {"phase", p.phase}, {"total", p.total}, {"elapsed", p.elapsed}};
}

int ProgressPercent(int index, int total, double phase_progress) {
  // Keeps an empty selection from dividing by zero; it reports 0 percent.
  if (total <= 0) return 0;
  double value = (static_cast<double>(index) + phase_progress) / static_cast<double>(total) * 100.0;
  value = std::min(value, 100.0);
  // Adding a half before the cast, which cuts off the fraction, rounds to the nearest whole
  // number: index 2 of 3 at 0 is 66.67, becomes 67.17 and gives 67. This holds for values from
  // zero up; there is no lower limit for negative arguments.
  return static_cast<int>(value + 0.5);
}

Result<void> RunBootstrap(const ContextPtr& ctx, const edges::EngineEdges& edges, const std::string& project_dir,
                          const config::Setup& setup, const BootstrapRequest& request, events::Emitter* emitter) {
  // A null context becomes the background one, so the run cannot be cancelled from outside. The
  // Run lives only for this call, so the emitter has to last no longer than that.
  Run run(ctx ? ctx : Context::Background(), edges, project_dir, events::OrNop(emitter));
  return run.Execute(setup, request);
}

}  // namespace zelvo::bootstrap
