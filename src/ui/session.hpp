// The terminal session of an interactive command: the step being run, the
// status table, the screen and log writers. Every operation takes the session
// by pointer and accepts a null one (then it draws and logs nothing).
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "edges/clock.hpp"
#include "ui/status.hpp"
#include "utils/error.hpp"

namespace zelvo::ui {

struct Options {
  bool verbose = false;
  edges::ClockPtr clock;  // stamps the log lines; the system's clock when null
};

class Session;
void SetStep(Session* session, int current, int total, std::string_view title);
void SetStatus(Session* session, std::string_view name, std::string_view value);

class Session {
 public:
  std::ostream* out = nullptr;  // the screen; null skips drawing
  std::ostream* log = nullptr;  // the persistent log; null skips logging
  bool verbose = false;         // never clear: the whole history stays visible
  edges::ClockPtr clock;        // stamps the log lines

  const Step& CurrentStep() const { return step_; }
  const DiagnosticStatus& Status() const { return status_; }

 private:
  friend void SetStep(Session*, int, int, std::string_view);
  friend void SetStatus(Session*, std::string_view, std::string_view);

  Step step_;
  DiagnosticStatus status_;
};

// A session with no step and an empty status table.
Session NewSession(std::ostream* out, std::ostream* log, Options options = {});

// SetStep stores the step; SetStatus trims both texts, ignores a blank name,
// stores "pendente" for a blank value, and replaces an existing row in place
// or appends a new one. Neither draws anything.

// Clears the screen unless the session is verbose.
void Clear(Session* session);

// Writes "<RFC 3339 local time> <message>\n" to the log.
void LogLine(Session* session, std::string_view message);

template <class... Args>
void Logf(Session* session, fmt::format_string<Args...> format, Args&&... args) {
  if (session == nullptr || session->log == nullptr) return;
  LogLine(session, fmt::format(format, std::forward<Args>(args)...));
}

// Redraws the screen: banner, step, status table, then the detail lines.
void Render(Session* session, const std::vector<std::string>& details = {});

// Shows the error under the banner and logs it as "ERRO: ...".
void RenderError(Session* session, const Error* error);

// The closing screen: title, details, status table and, when not blank, a
// prompt text that is drawn but not read.
void RenderFinal(Session* session, std::string_view title, const std::vector<std::string>& details,
                 std::string_view prompt);

}  // namespace zelvo::ui
