// What an event reports: its kind, written as colon-separated lower-case
// words ("bootstrap:phase:start") in the event JSON.
#pragma once

#include <string_view>

#include "utils/error.hpp"

namespace zelvo::events {

enum class EventKind {
  kBootstrapStart,           // "bootstrap:start"
  kBootstrapLog,             // "bootstrap:log"
  kBootstrapAnalysisUpdate,  // "bootstrap:analysis:update"
  kBootstrapPhaseProgress,   // "bootstrap:phase:progress"
  kBootstrapPhaseStart,      // "bootstrap:phase:start"
  kBootstrapPhaseSuccess,    // "bootstrap:phase:success"
  kBootstrapPhaseError,      // "bootstrap:phase:error"
  kBootstrapFileCreated,     // "bootstrap:file:created"
  kBootstrapFileUpdated,     // "bootstrap:file:updated"
  kBootstrapFileError,       // "bootstrap:file:error"
  kBootstrapDone,            // "bootstrap:done"
  kLog,                      // "log"
  kDiagnosticUpdate,         // "diagnostic:update"
  kInstallStart,             // "install:start"
  kInstallProgress,          // "install:progress"
  kInstallSuccess,           // "install:success"
  kInstallError,             // "install:error"
  kConfigStart,              // "config:start"
  kConfigSuccess,            // "config:success"
  kConfigError,              // "config:error"
  kDone,                     // "done"
  kVaultAnalyzed,            // "vault:analyzed"
  kCloudStatus,              // "cloud:status"
  kCloudSession,             // "cloud:session"
  kWorkspacePath,            // "workspace:path"
  kWorkspaceSync,            // "workspace:sync"
};

// The kind as the event JSON writes it.
std::string_view EventKindText(EventKind kind);

// The kind named by `text`, or an error naming the unknown text.
Result<EventKind> ParseEventKind(std::string_view text);

}  // namespace zelvo::events
