#include "bootstrap/runtime.hpp"

#include <unistd.h>

#include <deque>
#include <mutex>

#include "utils/process.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::bootstrap {
namespace {

// Lines longer than this go into the answer but are not relayed as events.
constexpr std::size_t kRelayLimit = 220;
// How much of the runtime's standard error the failure message quotes.
constexpr std::size_t kStderrLinesKept = 20;

void RelayLine(events::Emitter& emitter, std::string_view line, events::EventLevel level) {
  const std::string_view trimmed = utils::TrimSpace(line);
  if (trimmed.empty() || trimmed.size() >= kRelayLimit) return;
  emitter.Emit(events::Event{
      .kind = events::EventKind::kBootstrapLog, .step = "runtime", .message = std::string(trimmed), .level = level});
}

// The last lines of the runtime's standard error, for the failure message.
class StderrTail {
 public:
  void Add(std::string_view line) {
    std::string_view trimmed = utils::TrimSpace(line);
    if (trimmed.empty()) return;
    std::lock_guard guard(lock_);
    lines_.emplace_back(trimmed.substr(0, 500));
    if (lines_.size() > kStderrLinesKept) lines_.pop_front();
  }
  std::string Text() const {
    std::lock_guard guard(lock_);
    std::string text;
    for (const auto& line : lines_) text += (text.empty() ? "" : "\n") + line;
    return text;
  }

 private:
  mutable std::mutex lock_;
  std::deque<std::string> lines_;
};

Error WithStderr(Error error, const std::string& tail) {
  if (tail.empty()) return error;
  return Wrap(error, "%w\n" + tail);
}

}  // namespace

std::vector<std::string> BootstrapRuntimeArgs(const BootstrapRequest& request, bool as_root) {
  if (request.runtime == config::Runtime::kCodex) {
    std::vector<std::string> args{"exec", "-C", request.project_path, "--sandbox", "read-only",
                                  "--skip-git-repo-check", "--ephemeral"};
    if (request.allow_dangerous_read_only) args.push_back("--dangerously-bypass-approvals-and-sandbox");
    args.push_back("-");
    return args;
  }
  std::vector<std::string> args{"-p",      "--input-format",           "text",      "--output-format",
                                "text",    "--no-session-persistence", "--add-dir", request.project_path,
                                "--tools", "Read,Glob,Grep,LS,Bash"};
  if (request.allow_dangerous_read_only && !as_root) args.push_back("--dangerously-skip-permissions");
  return args;
}

Result<std::string> InvokeBootstrapRuntime(const ContextPtr& ctx, const edges::ProcessRunner& programs,
                                           const std::string& prompt, events::Emitter& emitter,
                                           const BootstrapRequest& request) {
  const std::string command(config::RuntimeText(request.runtime));
  const auto program = programs.Find(command);
  if (!program) return Fail(Errorf("runtime `{}` não encontrado no PATH", command));
  const bool as_root = ::geteuid() == 0;
  const std::vector<std::string> args = BootstrapRuntimeArgs(request, as_root);
  const std::string label(config::RuntimeLabel(request.runtime));
  if (as_root && request.runtime == config::Runtime::kClaude && request.allow_dangerous_read_only) {
    emitter.Emit(events::Event{.kind = events::EventKind::kBootstrapLog,
                               .step = "runtime",
                               .target = command,
                               .message =
                                   "Claude Code não aceita --dangerously-skip-permissions como root; executando com "
                                   "as aprovações padrão do runtime.",
                               .level = events::EventLevel::kWarning});
  }
  emitter.Emit(events::Event{.kind = events::EventKind::kBootstrapLog,
                             .step = "runtime",
                             .target = command,
                             .message = "Chamando runtime local: " + label,
                             .level = events::EventLevel::kInfo});

  // Only the reader thread of standard output touches `answer`; the caller
  // reads it after the run has joined both readers.
  std::string answer;
  StderrTail stderr_tail;
  utils::ProcessSpec spec;
  spec.program = *program;
  spec.args = args;
  spec.working_dir = request.project_path;
  spec.stdin_text = prompt;
  spec.context = ctx;
  // A group of its own: cancelling kills the runtime and the tools it started.
  spec.group = utils::ProcessGroup::kOwn;
  // Both streams are read on threads of their own; the emitter hears them
  // one at a time, so no emitter has to be safe for concurrent calls.
  std::mutex relay_lock;
  spec.out.on_line = [&](std::string_view line) {
    answer.append(line);
    answer.push_back('\n');
    std::lock_guard guard(relay_lock);
    RelayLine(emitter, line, events::EventLevel::kInfo);
  };
  spec.err.on_line = [&](std::string_view line) {
    stderr_tail.Add(line);
    std::lock_guard guard(relay_lock);
    RelayLine(emitter, line, events::EventLevel::kWarning);
  };
  const utils::ProcessResult ran = programs.Run(spec);
  if (!ran.status) {
    const bool child_ran = ran.exit_code.has_value() || ran.signal != 0;
    if (Is(ran.status.error(), utils::ErrCancelled) || !child_ran) return Fail(ran.status.error());
    return Fail(WithStderr(Wrap(ran.status.error(), label + " retornou erro: %w"), stderr_tail.Text()));
  }
  const std::string_view trimmed = utils::TrimSpace(answer);
  if (trimmed.empty()) return Fail(WithStderr(Errorf("{} não retornou conteúdo", label), stderr_tail.Text()));
  return std::string(trimmed);
}

}  // namespace zelvo::bootstrap
