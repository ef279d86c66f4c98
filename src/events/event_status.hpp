// The state word an event carries ("running", "created", ...). kNone is the
// empty status, which the event JSON leaves out.
#pragma once

#include <string_view>

#include "utils/error.hpp"

namespace zelvo::events {

enum class EventStatus {
  kNone,        // ""
  kRunning,     // "running"
  kPending,     // "pending"
  kDone,        // "done"
  kError,       // "error"
  kConfigured,  // "configured"
  kCreated,     // "created"
  kUpdated,     // "updated"
  kDisabled,    // "disabled"
  kWarning,     // "warning"
  kChecking,    // "checking"
  kInstalling,  // "installing"
  kInstalled,   // "installed"
  kMissing,     // "missing"
  kSkipped,     // "skipped": a provision notice, a block or a file left out
  kUnchanged,   // "unchanged"
  // What one file of a workspace synchronisation went through.
  kPulled,       // "pulled"
  kConflict,     // "conflict"
  kWouldPull,    // "would-pull"
  kWouldCreate,  // "would-create"
  kWouldUpdate,  // "would-update"
};

// The status as the event JSON writes it ("" for kNone).
std::string_view EventStatusText(EventStatus status);

// The status named by `text` ("" is kNone), or an error naming the unknown
// text.
Result<EventStatus> ParseEventStatus(std::string_view text);

}  // namespace zelvo::events
