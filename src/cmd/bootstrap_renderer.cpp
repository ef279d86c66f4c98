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

std::string ClockText(std::chrono::steady_clock::duration elapsed) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
  return fmt::format("{:02}:{:02}", seconds / 60, seconds % 60);
}

}  // namespace

std::string bootstrapRuntimeLabel(std::string_view text) {
  auto runtime = config::ParseRuntime(text);
  return runtime ? std::string(config::RuntimeLabel(*runtime)) : std::string(text);
}

utils::Json eventDataMap(const events::EventData& data) { return data.AsMap(); }

bootstrapTerminalRenderer::bootstrapTerminalRenderer(std::ostream& out, bool verbose, bool live)
    : out_(out), verbose_(verbose), live_enabled_(live) {
  if (live_enabled_) spinner_ = std::thread([this] { LiveLoop(); });
}

bootstrapTerminalRenderer::~bootstrapTerminalRenderer() {
  StopLive();
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (spinner_.joinable()) spinner_.join();
}

void bootstrapTerminalRenderer::registerPhase(const std::string& id) {
  if (utils::IsBlank(id) || std::find(phase_order_.begin(), phase_order_.end(), id) != phase_order_.end()) return;
  phase_order_.push_back(id);
}

int bootstrapTerminalRenderer::phaseNumber(const std::string& id) const {
  auto found = std::find(phase_order_.begin(), phase_order_.end(), id);
  if (found == phase_order_.end()) return static_cast<int>(phase_order_.size());
  return static_cast<int>(found - phase_order_.begin()) + 1;
}

void bootstrapTerminalRenderer::Emit(const events::Event& event) {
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
    const utils::Json data = eventDataMap(event.data);
    std::string text = fmt::format("\nBootstrap iniciado\n\nProjeto: {}\nRuntime: {}\nVault: {}\n",
                                   Text(data, "project_name"), bootstrapRuntimeLabel(Text(data, "runtime")),
                                   Text(data, "vault_path"));
    if (Text(data, "destination") == "workspace") {
      text += fmt::format("Destino: Workspace {}\nPasta destino: {}\n", Text(data, "workspace_name"),
                          Text(data, "target_path"));
    }
    Print(text + "\n");
    return;
  }
  const auto* phase = event.data.As<bootstrap::BootstrapPhaseStatus>();
  const int total = static_cast<int>(phase_order_.size());
  if (kind == Kind::kBootstrapPhaseProgress) {
    if (phase != nullptr && phase->Status == "pending") registerPhase(phase->ID);
    return;
  }
  if (kind == Kind::kBootstrapPhaseStart && phase != nullptr) {
    registerPhase(phase->ID);
    const int number = phaseNumber(phase->ID);
    Print(fmt::format("→ [{}/{}] {}\n", number, static_cast<int>(phase_order_.size()), phase->Title));
    StartLive(fmt::format("[{}/{}] {}", number, static_cast<int>(phase_order_.size()), phase->Title));
    return;
  }
  if (kind == Kind::kBootstrapPhaseSuccess && phase != nullptr) {
    StopLive();
    Print(fmt::format("✓ [{}/{}] {} OK {}\n", phaseNumber(phase->ID), total, phase->Title, phase->Elapsed));
    return;
  }
  if (kind == Kind::kBootstrapPhaseError) {
    StopLive();
    Print("✗ " + event.message + "\n");
    return;
  }
  if (kind == Kind::kBootstrapFileCreated || kind == Kind::kBootstrapFileUpdated || kind == Kind::kBootstrapFileError) {
    const auto* item = event.data.As<bootstrap::BootstrapFileItem>();
    if (item == nullptr) return;
    auto same = std::find_if(files_.begin(), files_.end(), [&](const auto& f) { return f.Path == item->Path; });
    if (same != files_.end()) {
      *same = *item;
    } else {
      files_.push_back(*item);
    }
    if (verbose_ || kind == Kind::kBootstrapFileError) Print("  " + FileLabel(item->Status) + " " + item->Path + "\n");
    return;
  }
  if (kind == Kind::kBootstrapDone) {
    StopLive();
    elapsed_ = Text(eventDataMap(event.data), "elapsed");
    Print("\nBootstrap concluído em " + elapsed_ + "\n");
  }
}

void bootstrapTerminalRenderer::PrintFinalHint() {
  if (files_.empty()) return;
  std::string text = "\nArquivos gerados/atualizados:\n";
  for (const auto& item : files_) {
    std::string label = item.Status == "error"     ? "erro"
                        : item.Status == "created" ? "criado"
                        : item.Status == "updated" ? "atualizado"
                                                   : item.Status;
    text += fmt::format("- {} ({})\n", item.Path, label);
  }
  Print(text);
}

// Everything printed holds text from peers (a runtime's file names and
// standard error, the service's names): control characters are taken out so
// that no escape sequence reaches the terminal.
void bootstrapTerminalRenderer::Print(const std::string& text) {
  const std::string printable = utils::PrintableText(text);
  std::lock_guard guard(lock_);
  EraseLiveLocked();
  out_ << printable;
  out_.flush();
}

void bootstrapTerminalRenderer::StartLive(std::string title) {
  if (!live_enabled_) return;
  {
    std::lock_guard guard(lock_);
    live_title_ = utils::PrintableText(title);
    live_since_ = std::chrono::steady_clock::now();
    live_running_ = true;
  }
  wake_.notify_all();
}

void bootstrapTerminalRenderer::StopLive() {
  if (!live_enabled_) return;
  std::lock_guard guard(lock_);
  live_running_ = false;
  EraseLiveLocked();
}

void bootstrapTerminalRenderer::EraseLiveLocked() {
  if (!live_shown_) return;
  out_ << "\r\033[K";
  out_.flush();
  live_shown_ = false;
}

void bootstrapTerminalRenderer::LiveLoop() {
  std::unique_lock guard(lock_);
  for (std::size_t frame = 0; !stopping_; ++frame) {
    if (live_running_) {
      out_ << "\r\033[K" << kSpinner[frame % std::size(kSpinner)] << " " << live_title_ << " "
           << ClockText(std::chrono::steady_clock::now() - live_since_);
      out_.flush();
      live_shown_ = true;
    }
    wake_.wait_for(guard, std::chrono::milliseconds(120));
  }
}

}  // namespace zelvo::cmd
