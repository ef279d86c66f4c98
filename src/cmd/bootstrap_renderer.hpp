// The terminal view of a bootstrap run: the event stream turned into a
// compact progress display, and the list of written files at the end.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "bootstrap/request.hpp"
#include "events/emitter.hpp"
#include "utils/json.hpp"

namespace zelvo::cmd {

class BootstrapTerminalRenderer final : public events::Emitter {
 public:
  // `live` draws a spinner line with the running phase and its elapsed time
  // while the runtime works; only for a terminal that accepts escapes.
  BootstrapTerminalRenderer(std::ostream& out, bool verbose, bool live);
  ~BootstrapTerminalRenderer() override;

  void Emit(const events::Event& event) override;
  void PrintFinalHint();
  // Erases the live line (before an error is printed, or on exit).
  void StopLive();

  void RegisterPhase(const std::string& id);
  int PhaseNumber(const std::string& id) const;

 private:
  void Print(const std::string& text);
  void StartLive(std::string title);
  void EraseLiveLocked();
  void LiveLoop();

  std::ostream& out_;
  bool verbose_;
  bool live_enabled_;
  std::vector<std::string> phase_order_;
  std::vector<bootstrap::BootstrapFileItem> files_;
  std::string elapsed_;

  std::mutex lock_;  // the output, and the live line's state
  std::condition_variable wake_;
  std::thread spinner_;
  bool live_shown_ = false;
  bool live_running_ = false;
  bool stopping_ = false;
  std::string live_title_;
  std::chrono::steady_clock::time_point live_since_;
};

// "Codex CLI" / "Claude Code" for the words that mean them; else as typed.
std::string BootstrapRuntimeLabel(std::string_view text);

// The payload as a text-keyed map (empty when it is none).
utils::Json EventDataMap(const events::EventData& data);

}  // namespace zelvo::cmd
