/*
 * Turns the engine's events into terminal output, while a second thread draws a spinner line for
 * the running phase. Emit sorts events by kind, records phases and files, prints through Print,
 * and starts or stops the live line; PrintFinalHint later lists the files gathered. The output
 * stream and the live line's state are shared between the threads and guarded by lock_. The phase
 * order, file list and elapsed text have no lock, so events that touch them must not arrive
 * concurrently.
 */
#include "cmd/bootstrap_renderer.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "bootstrap/phases.hpp"
#include "config/runtime.hpp"
#include "utils/ascii_case.hpp"
#include "utils/printable_text.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::cmd {
namespace {

constexpr std::string_view kSpinner[] = {"⠋", "⠙", "⠹", "⠸", "⠼", "⠴", "⠦", "⠧", "⠇", "⠏"};

// A missing key and a value that is not a string both give an empty text, so an unexpected payload
// leaves a gap in the output instead of throwing.
std::string Text(const utils::Json& map, const char* key) {
  auto found = map.find(key);
  return found != map.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::string FileLabel(const std::string& status) {
  if (status == "error") return "erro:";
  if (status == "created") return "criado:";
  if (status == "updated") return "atualizado:";
  return status + ":";
}

// Minutes are not folded into hours: 3725 seconds is shown as 62:05.
std::string ClockText(std::chrono::steady_clock::duration elapsed) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
  return fmt::format("{:02}:{:02}", seconds / 60, seconds % 60);
}

}  // namespace

std::string BootstrapRuntimeLabel(std::string_view text) {
  auto runtime = config::ParseRuntime(text);
  return runtime ? std::string(config::RuntimeLabel(*runtime)) : std::string(text);
}

utils::Json EventDataMap(const events::EventData& data) { return data.AsMap(); }

BootstrapTerminalRenderer::BootstrapTerminalRenderer(std::ostream& out, bool verbose, bool live)
    : out_(out), verbose_(verbose), live_enabled_(live) {
  // Started in the body rather than in the initializer list: spinner_ is declared before
  // live_shown_, stopping_ and live_title_, which the loop uses and which must be initialized
  // first.
  if (live_enabled_) spinner_ = std::thread([this] { LiveLoop(); });
}

BootstrapTerminalRenderer::~BootstrapTerminalRenderer() {
  // Erases the line while the loop may still be running; the loop itself leaves without cleaning
  // up. stopping_ is then set under the lock because the loop tests it under the lock.
  StopLive();
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  // The thread uses this object's members, so it must end before they are destroyed; destroying a
  // joinable std::thread would also terminate the program. With the live line off, no thread was
  // started and there is nothing to join.
  if (spinner_.joinable()) spinner_.join();
}

void BootstrapTerminalRenderer::RegisterPhase(const std::string& id) {
  // A phase can be announced as pending and registered again when it starts. Ignoring the repeat
  // keeps its number and the total stable.
  if (utils::IsBlank(id) || std::find(phase_order_.begin(), phase_order_.end(), id) != phase_order_.end()) return;
  phase_order_.push_back(id);
}

// Numbers start at 1: in the order a, b, c, phase b is 2. An unregistered id gets the current
// count, here 3, or 0 while the list is empty.
int BootstrapTerminalRenderer::PhaseNumber(const std::string& id) const {
  auto found = std::find(phase_order_.begin(), phase_order_.end(), id);
  if (found == phase_order_.end()) return static_cast<int>(phase_order_.size());
  return static_cast<int>(found - phase_order_.begin()) + 1;
}

void BootstrapTerminalRenderer::Emit(const events::Event& event) {
  using Kind = events::EventKind;
  const Kind kind = event.kind;
  // Log events come from the runtime's reader threads: they touch nothing
  // but the output, which Print guards.
  if (kind == Kind::kBootstrapLog) {
    // A skipped block of the runtime's answer is shown even when not verbose:
    // the user asked for that document.
    if (event.status == events::EventStatus::kSkipped) {
      Print("  ignorado: " + event.message + "\n");
    } else if (verbose_ && !utils::IsBlank(event.message)) {
      Print("> " + event.message + "\n");
    }
    return;
  }
  if (kind == Kind::kBootstrapStart) {
    const utils::Json data = EventDataMap(event.data);
    std::string text = fmt::format("\nBootstrap iniciado\n\nProjeto: {}\nRuntime: {}\nVault: {}\n",
                                   Text(data, "project_name"), BootstrapRuntimeLabel(Text(data, "runtime")),
                                   Text(data, "vault_path"));
    if (Text(data, "destination") == "workspace") {
      text += fmt::format("Destino: Workspace {}\nPasta destino: {}\n", Text(data, "workspace_name"),
                          Text(data, "target_path"));
    }
    Print(text + "\n");
    return;
  }
  const auto* phase = event.data.As<bootstrap::BootstrapPhaseStatus>();
  // Taken before a phase is registered below, so the start branch reads the size again rather than
  // use this value, which could be one short.
  const int total = static_cast<int>(phase_order_.size());
  if (kind == Kind::kBootstrapPhaseProgress) {
    // Pending phases fill the order ahead of their start, which lets a later "[1/6]" show the full
    // total. Other progress reports are ignored.
    if (phase != nullptr && phase->status == "pending") RegisterPhase(phase->id);
    return;
  }
  if (kind == Kind::kBootstrapPhaseStart && phase != nullptr) {
    // Covers a phase that was not announced as pending; it goes to the end and the total grows by
    // one.
    RegisterPhase(phase->id);
    const int number = PhaseNumber(phase->id);
    Print(fmt::format("→ [{}/{}] {}\n", number, static_cast<int>(phase_order_.size()), phase->title));
    StartLive(fmt::format("[{}/{}] {}", number, static_cast<int>(phase_order_.size()), phase->title));
    return;
  }
  if (kind == Kind::kBootstrapPhaseSuccess && phase != nullptr) {
    // Stopping comes first: Print alone erases the spinner only for the moment, and the loop would
    // draw it again below the result line.
    StopLive();
    Print(fmt::format("✓ [{}/{}] {} OK {}\n", PhaseNumber(phase->id), total, phase->title, phase->elapsed));
    return;
  }
  // Needs no phase payload, unlike the start and success branches: the text comes from the event's
  // own message.
  if (kind == Kind::kBootstrapPhaseError) {
    StopLive();
    Print("✗ " + event.message + "\n");
    return;
  }
  if (kind == Kind::kBootstrapFileCreated || kind == Kind::kBootstrapFileUpdated || kind == Kind::kBootstrapFileError) {
    const auto* item = event.data.As<bootstrap::BootstrapFileItem>();
    if (item == nullptr) return;
    // Files are matched by path, so one reported twice keeps its first place in the final list and
    // shows its latest status.
    auto same = std::find_if(files_.begin(), files_.end(), [&](const auto& f) { return f.path == item->path; });
    if (same != files_.end()) {
      *same = *item;
    } else {
      files_.push_back(*item);
    }
    // Errors are shown at once even when not verbose; other files wait for the list from
    // PrintFinalHint.
    if (verbose_ || kind == Kind::kBootstrapFileError) Print("  " + FileLabel(item->status) + " " + item->path + "\n");
    return;
  }
  if (kind == Kind::kBootstrapDone) {
    StopLive();
    elapsed_ = Text(EventDataMap(event.data), "elapsed");
    Print("\nBootstrap concluído em " + elapsed_ + "\n");
  }
}

void BootstrapTerminalRenderer::PrintFinalHint() {
  if (files_.empty()) return;
  std::string text = "\nArquivos gerados/atualizados:\n";
  for (const auto& item : files_) {
    std::string label = item.status == "error"     ? "erro"
                        : item.status == "created" ? "criado"
                        : item.status == "updated" ? "atualizado"
                                                   : item.status;
    text += fmt::format("- {} ({})\n", item.path, label);
  }
  Print(text);
}

// Everything printed holds text from peers (a runtime's file names and
// standard error, the service's names): control characters are taken out so
// that no escape sequence reaches the terminal.
void BootstrapTerminalRenderer::Print(const std::string& text) {
  const std::string printable = utils::PrintableText(text);
  std::lock_guard guard(lock_);
  // Erasing and printing share one locked section so that the spinner cannot draw between them.
  // The erase sequence is written directly to the stream, since the filter above is there to
  // remove such sequences.
  EraseLiveLocked();
  out_ << printable;
  out_.flush();
}

void BootstrapTerminalRenderer::StartLive(std::string title) {
  if (!live_enabled_) return;
  {
    std::lock_guard guard(lock_);
    // LiveLoop writes the title without going through Print, so it has to be cleaned here.
    live_title_ = utils::PrintableText(title);
    live_since_ = std::chrono::steady_clock::now();
    live_running_ = true;
  }
  // Wakes the loop so that the first frame need not wait for the rest of its 120 ms sleep.
  wake_.notify_all();
}

void BootstrapTerminalRenderer::StopLive() {
  if (!live_enabled_) return;
  // Clearing the flag and erasing happen under one lock, so the loop cannot redraw the line in
  // between.
  std::lock_guard guard(lock_);
  live_running_ = false;
  EraseLiveLocked();
}

// The caller must hold lock_. Nothing is written unless a frame is on screen, so ordinary text on
// the current line is not erased; the sequence returns to the line's start and clears to its end.
void BootstrapTerminalRenderer::EraseLiveLocked() {
  if (!live_shown_) return;
  out_ << "\r\033[K";
  out_.flush();
  live_shown_ = false;
}

void BootstrapTerminalRenderer::LiveLoop() {
  std::unique_lock guard(lock_);
  for (std::size_t frame = 0; !stopping_; ++frame) {
    if (live_running_) {
      out_ << "\r\033[K" << kSpinner[frame % std::size(kSpinner)] << " " << live_title_ << " "
           << ClockText(std::chrono::steady_clock::now() - live_since_);
      out_.flush();
      live_shown_ = true;
    }
    // The wait releases lock_ while sleeping, which is what lets Print, StartLive and StopLive in.
    // The rest of the loop runs with the lock held.
    wake_.wait_for(guard, std::chrono::milliseconds(120));
  }
}

}  // namespace zelvo::cmd
