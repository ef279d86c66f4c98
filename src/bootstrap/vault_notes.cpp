// The notes a run writes around the runtime's documents: the project README
// before the first phase, and the snapshot, timeline and index lines after
// the last.
#include <fmt/format.h>

#include "bootstrap/file_event.hpp"
#include "bootstrap/gap_phrases.hpp"
#include "bootstrap/note_links.hpp"
#include "bootstrap/phases.hpp"
#include "bootstrap/vault_documents.hpp"
#include "utils/clean_path.hpp"
#include "utils/files.hpp"
#include "utils/trim_space.hpp"
#include "vault/vault_names.hpp"

namespace zelvo::bootstrap {
namespace {

// Both paths are relative to the vault. AppendLine joins them to the vault path for the write,
// while events and result items carry the relative form.
constexpr const char* kTimelinePath = "AI/Memory/timeline.md";
constexpr const char* kIndexPath = "AI/Index.md";

// A closing note the user made read-only is reported and left as it is; any
// other failure stops the run.
Result<BootstrapFileItem> ReportReadOnly(const Error& error, const std::string& step, const std::string& rel,
                                         events::Emitter& emitter) {
  // Turning the read-only case into a successful result is what lets a caller's ZELVO_TRY go on to
  // the next note; an error returned here ends WriteBootstrapSnapshot at once.
  if (!Is(error, utils::ErrReadOnly)) return Fail(error);
  BootstrapFileItem item{rel, "error"};
  emitter.Emit(BootstrapFileEvent(step, rel, error.message(), item));
  return item;
}

// Appends `line` to a shared note once (the timeline, the index) and reports
// it; a note the user made read-only is reported and left alone.
Result<BootstrapFileItem> AppendLine(const std::string& vault_path, const std::string& rel, const std::string& line,
                                     const std::string& step, const std::string& message, events::Emitter& emitter) {
  // Success also covers a line that was already in the note: AppendIfMissing then writes nothing.
  // The "updated" below therefore means the line is present, not that this run added it.
  if (auto appended = AppendIfMissing(vault_path, utils::JoinPath(vault_path, rel), line); !appended) {
    return ReportReadOnly(appended.error(), step, rel, emitter);
  }
  BootstrapFileItem item{rel, "updated"};
  emitter.Emit(BootstrapFileEvent(step, rel, message, item));
  return item;
}

// One line per note: the notes this run's phases are expected to leave.
std::string NoteList(const std::vector<LinkedNote>& notes) {
  // An empty list still yields one bullet, so the heading above it in the README or snapshot is
  // never left bare.
  if (notes.empty()) return fmt::format("- {}\n", kGapPhrase);
  std::string text;
  for (const auto& note : notes) text += "- " + WikiLink(note.path, note.title) + "\n";
  return text;
}

// Derived from the request alone, not from what is on disk. The README index, the snapshot's links
// and WriteMissingPhaseNotes all go through here, so for the same request they name the same
// notes.
std::vector<LinkedNote> RunNotes(const BootstrapRequest& request) {
  return PhaseNotes(SelectedBootstrapPhases(request.items), request);
}

std::string ReadmeContent(const BootstrapRequest& request, const ProjectInventory& inventory) {
  // NoteList ends each line with its own newline, so the single newline after its placeholder
  // makes the blank line before the next heading.
  return fmt::format(
      "# {}\n\n## Índice\n{}\n## Projeto\n"
      "- Caminho analisado: '{}'\n- Runtime selecionado: {}\n- Stack detectada: {}\n- Arquivos analisados: {}\n"
      "- Pastas analisadas: {}\n\n## Observações\n- Este documento foi criado pelo Zelvo Ruvek Bootstrap.\n"
      "- Lacunas devem permanecer como \"{}\" ou \"{}\".\n- O Vault é a fonte de verdade do projeto.\n",
      request.project_name, NoteList(RunNotes(request)), request.project_path, config::RuntimeLabel(request.runtime),
      StackText(inventory.stack), inventory.file_count, inventory.dir_count, kGapPhrase, kValidationPhrase);
}

std::string SnapshotContent(const std::string& vault_path, const BootstrapRequest& request,
                            const ProjectInventory& inventory, const BootstrapSession& session,
                            utils::TimePoint started, utils::TimePoint now) {
  // Placeholders are numbered because the project link, {10}, appears twice, and fmt does not
  // allow numbered and automatic ones in one string. They count from 0 in argument order: {0} is
  // the project name, {9} the gap phrase, {11} the note list. An argument inserted in the middle
  // shifts every number after it.
  return fmt::format(
      "# Bootstrap — {0}\n\n## Contexto\n- Projeto: {10}\n- Runtime: {1}\n- Vault: '{2}'\n- Pasta analisada: '{3}'\n\n"
      "## Resultado\n- Arquivos analisados: {4}\n- Pastas analisadas: {5}\n- Stack detectada: {6}\n- Tempo total: "
      "{7}\n\n"
      "## Documentos gerados\n{8}\n\n## Links principais\n- {10}\n{11}\n## Riscos e lacunas\n"
      "- Conteúdo gerado deve ser validado manualmente antes de virar decisão operacional definitiva.\n"
      "- Onde não houver evidência no código, manter \"{9}\".\n",
      request.project_name, config::RuntimeLabel(request.runtime), vault_path, request.project_path, inventory.file_count,
      inventory.dir_count, StackText(inventory.stack), FormatDuration(now - started),
      BootstrapFilesMarkdown(session.files), kGapPhrase, ProjectLink(request), NoteList(RunNotes(request)));
}

}  // namespace

// Unlike the closing notes, a read-only README is not tolerated here: any failed write is emitted
// as an event and returned, and the session is left untouched. On success both the file list and
// readme_path are filled.
Result<void> SeedBootstrapProjectReadme(const std::string& vault_path, const BootstrapRequest& request,
                                        const ProjectInventory& inventory, BootstrapSession& session,
                                        events::Emitter& emitter) {
  const std::string rel = ProjectNotePath(request);
  VaultWrite written = WriteBootstrapVaultFile(vault_path, rel, ReadmeContent(request, inventory));
  if (!written.result) {
    emitter.Emit(BootstrapFileEvent("seed", rel, written.result.error().message(), BootstrapFileItem{rel, "error"}));
    return written.result;
  }
  BootstrapFileItem item{written.clean_path, written.status};
  // The list is moved out and the result assigned back, so session.files holds nothing usable
  // until the assignment is done.
  session.files = UpsertBootstrapFile(std::move(session.files), item);
  session.readme_path = written.clean_path;
  emitter.Emit(BootstrapFileEvent("seed", rel, "Arquivo " + written.status + ": " + rel, item));
  return {};
}

// The order matters: the snapshot goes first because the timeline line links to its cleaned path.
// The session is const, so what happened here reaches the caller only through the completion. A
// failure other than read-only returns early without a completion, and notes already written stay
// on disk.
Result<BootstrapCompletion> WriteBootstrapSnapshot(const std::string& vault_path, const BootstrapRequest& request,
                                                   const ProjectInventory& inventory, const BootstrapSession& session,
                                                   utils::TimePoint started, utils::TimePoint now,
                                                   events::Emitter& emitter) {
  BootstrapCompletion completion;
  // Runs whose formatted date and project slug match share one path, so the later one meets an
  // existing note.
  const std::string rel =
      "AI/Memory/snapshots/" + utils::FormatDate(now) + "-bootstrap-" + vault::Slugify(request.project_name) + ".md";
  // The text is built before the write, from a session that does not yet list the snapshot,
  // timeline or index; its list of generated documents therefore leaves those three out.
  VaultWrite snapshot =
      WriteBootstrapVaultFile(vault_path, rel, SnapshotContent(vault_path, request, inventory, session, started, now));
  // Set before the result is checked: a read-only snapshot is still a note on disk, so the
  // timeline can link to it. Other failures return before the completion is used.
  completion.snapshot_path = snapshot.clean_path;
  if (!snapshot.result) {
    completion.files.push_back(ZELVO_TRY(ReportReadOnly(snapshot.result.error(), "snapshot", rel, emitter)));
  } else {
    BootstrapFileItem snapshot_item{snapshot.clean_path, snapshot.status};
    completion.files.push_back(snapshot_item);
    emitter.Emit(BootstrapFileEvent("snapshot", rel, "Snapshot registrado: " + rel, snapshot_item));
  }

  std::string snapshot_name = utils::BaseName(snapshot.clean_path);
  // Drops the three characters of ".md" for the link's title: "a-bootstrap-b.md" becomes
  // "a-bootstrap-b". The link's target keeps the full path.
  if (snapshot_name.ends_with(".md")) snapshot_name.resize(snapshot_name.size() - 3);
  // The line doubles as its own duplicate check. A rerun with the same project link, runtime label
  // and snapshot path builds identical text, which AppendIfMissing finds and does not add again.
  const std::string timeline_line = fmt::format(
      "- Executado Bootstrap do projeto {} com {}, gerando inventário, arquitetura e memória "
      "conectada; registrado em {}.\n",
      ProjectLink(request), config::RuntimeLabel(request.runtime), WikiLink(snapshot.clean_path, snapshot_name));
  completion.timeline_path = kTimelinePath;
  completion.files.push_back(ZELVO_TRY(
      AppendLine(vault_path, kTimelinePath, timeline_line, "timeline", "Timeline atualizada.", emitter)));
  // Only the project link goes in, with nothing that varies by run, so repeated runs leave a
  // single index entry.
  completion.files.push_back(ZELVO_TRY(AppendLine(vault_path, kIndexPath, "- " + ProjectLink(request) + "\n", "index",
                                                  "Index atualizado.", emitter)));
  return completion;
}

// A blank body is replaced by the gap phrase. With title "T" and body "x" the result is "# T", the
// project line, then "x", separated by blank lines.
std::string EnsureMarkdownDocument(std::string_view title, std::string_view body, std::string_view project_link) {
  std::string text = utils::IsBlank(body) ? std::string(kGapPhrase) : std::string(body);
  // Text that opens with '#' after leading space is taken to bring its own title, so neither the
  // title nor the project link is added to it.
  if (utils::TrimSpace(text).starts_with('#')) return text + "\n";
  return fmt::format("# {}\n\nProjeto: {}\n\n{}\n", title, project_link, text);
}

// Fills in the expected notes that no phase left behind. One note's failure does not stop the
// others: it becomes an "error" item and the loop goes on, which is why this returns a plain list
// and not a Result.
std::vector<BootstrapFileItem> WriteMissingPhaseNotes(const std::string& vault_path, const BootstrapRequest& request,
                                                      events::Emitter& emitter) {
  std::vector<BootstrapFileItem> written;
  for (const auto& note : RunNotes(request)) {
    const std::string content = EnsureMarkdownDocument(note.title, "", ProjectLink(request));
    // kKeep makes the existence check part of the locked update, so a note that appears just
    // before the write is kept rather than appended to.
    VaultWrite write = WriteBootstrapVaultFile(vault_path, note.path, content, ExistingNote::kKeep);
    if (!write.result) {
      BootstrapFileItem item{write.clean_path, "error"};
      emitter.Emit(BootstrapFileEvent("notes", note.path, write.result.error().message(), item));
      written.push_back(std::move(item));
      continue;
    }
    // "unchanged" means the note already existed; it is neither reported nor returned.
    if (write.status != "created") continue;
    BootstrapFileItem item{write.clean_path, write.status};
    emitter.Emit(BootstrapFileEvent("notes", note.path, "Nota sem evidência registrada: " + note.path, item));
    written.push_back(std::move(item));
  }
  return written;
}

std::string BootstrapFilesMarkdown(const std::vector<BootstrapFileItem>& files) {
  if (files.empty()) return fmt::format("- {}\n", kGapPhrase);
  std::string text;
  for (const auto& item : files) text += fmt::format("- `{}` ({})\n", item.path, item.status);
  return text;
}

// Fractions of a second are cut off and a negative span, possible if the clock was set back,
// counts as zero. 3599 s gives "59:59" and 3661 s gives "01:01:01". Hours do not wrap into days:
// 90061 s gives "25:01:01".
std::string FormatDuration(std::chrono::nanoseconds duration) {
  const long long seconds = std::max<long long>(0, std::chrono::duration_cast<std::chrono::seconds>(duration).count());
  if (seconds < 3600) return fmt::format("{:02}:{:02}", seconds / 60, seconds % 60);
  return fmt::format("{:02}:{:02}:{:02}", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

}  // namespace zelvo::bootstrap
