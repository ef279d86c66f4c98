/*
 * Builds whole screens from the pieces in render.cpp and keeps the step and status table they
 * show. SetStep and SetStatus change stored state only, and it reaches the screen at the next
 * Render; RenderFinal shows the table but not the step. Drawing begins with StartScreen and ends
 * with a flush. RenderError and RenderFinal also write to the log, even when there is no screen.
 */
#include "ui/session.hpp"

#include "ui/ansi.hpp"
#include "ui/banner.hpp"
#include "ui/render.hpp"
#include "ui/trim.hpp"
#include "utils/time_format.hpp"

namespace zelvo::ui {
namespace {

// The screen is drawn only when there is one; clearing belongs to drawing.
std::ostream* ScreenOf(Session* session) { return session == nullptr ? nullptr : session->out; }

// Dereferences the session and its writer unchecked, so callers must first get a non-null result
// from ScreenOf. Clearing has to precede the header, or it would wipe it.
void StartScreen(Session* session) {
  Clear(session);
  RenderHeader(session->out);
  *session->out << '\n';
}

void WriteLines(std::ostream& out, const std::vector<std::string>& lines) {
  for (const auto& line : lines) out << line << '\n';
}

}  // namespace

Session NewSession(std::ostream* out, std::ostream* log, Options options) {
  Session session;
  session.out = out;
  session.log = log;
  session.verbose = options.verbose;
  // LogLine dereferences the clock without a check, so a null one is replaced here; a Session
  // filled in by hand needs its own clock before it logs.
  session.clock = options.clock ? std::move(options.clock) : edges::SystemClock();
  return session;
}

void SetStep(Session* session, int current, int total, std::string_view title) {
  if (session == nullptr) return;
  session->step_ = Step{std::string(title), current, total};
}

void SetStatus(Session* session, std::string_view name, std::string_view value) {
  if (session == nullptr) return;
  std::string_view trimmed_name = TrimSpace(name);
  if (trimmed_name.empty()) return;
  std::string_view trimmed_value = TrimSpace(value);
  std::string stored = trimmed_value.empty() ? "pendente" : std::string(trimmed_value);
  // Stored names are already trimmed and the comparison is exact: "Git" followed by " Git "
  // updates one row, while "git" adds another. Replacing in place keeps names unique and rows in
  // the order they were first set.
  for (StatusItem& item : session->status_) {
    if (item.name == trimmed_name) {
      item.value = std::move(stored);
      return;
    }
  }
  session->status_.push_back(StatusItem{std::string(trimmed_name), std::move(stored)});
}

void Clear(Session* session) {
  if (session == nullptr || session->verbose) return;
  Clear();
}

void LogLine(Session* session, std::string_view message) {
  if (session == nullptr || session->log == nullptr) return;
  *session->log << utils::FormatRFC3339(session->clock->Now()) << ' ' << message << '\n';
  // Pushes the line out of the stream's buffer at once, so it is not lost there if the process is
  // killed later.
  session->log->flush();
}

void Render(Session* session, const std::vector<std::string>& details) {
  std::ostream* out = ScreenOf(session);
  if (out == nullptr) return;
  StartScreen(session);
  const Step& step = session->CurrentStep();
  RenderStep(out, step.title, step.current, step.total);
  *out << '\n';
  RenderStatus(out, session->Status());
  if (!details.empty()) {
    *out << '\n';
    WriteLines(*out, details);
  }
  out->flush();
}

void RenderError(Session* session, const Error* error) {
  if (session == nullptr || error == nullptr) return;
  if (std::ostream* out = ScreenOf(session)) {
    StartScreen(session);
    RenderError(out, error);
    out->flush();
  }
  // Sits outside the screen branch so that a session without a screen still logs the error. The
  // message is passed as an argument, so braces inside it are not read as placeholders.
  Logf(session, "ERRO: {}", error->message());
}

void RenderFinal(Session* session, std::string_view title, const std::vector<std::string>& details,
                 std::string_view prompt) {
  if (session == nullptr) return;
  if (std::ostream* out = ScreenOf(session)) {
    StartScreen(session);
    *out << title << '\n';
    if (!details.empty()) {
      *out << '\n';
      WriteLines(*out, details);
    }
    *out << '\n';
    RenderStatus(out, session->Status());
    if (!IsBlank(prompt)) RenderPrompt(out, prompt);
    out->flush();
  }
  Logf(session, "Final: {}", title);
}

}  // namespace zelvo::ui
