// The progress and log record of long operations, and its JSON form.
#pragma once

#include <string>

#include "events/event_data.hpp"
#include "events/event_kind.hpp"
#include "events/event_level.hpp"
#include "events/event_status.hpp"
#include "utils/json.hpp"

namespace zelvo::events {

// The current time in the form events carry.
std::string EventTimestamp();

// Built with designated initialisers; what is not named stays empty, and
// the event is stamped with the time it was made:
//   Event{.kind = EventKind::kBootstrapLog, .step = "runtime", .message = line, .level = EventLevel::kInfo}
// Empty texts (other than the time stamp) are left out of the JSON form.
struct Event {
  EventKind kind = EventKind::kLog;  // "Type" in the event JSON
  std::string step;
  std::string target;
  std::string message;
  EventStatus status = EventStatus::kNone;
  EventLevel level = EventLevel::kNone;
  std::string timestamp = EventTimestamp();
  EventData data;
};

// Keys in field order: type, step, target, message, status, level,
// timestamp, data. May throw what a payload's conversion throws.
utils::OrderedJson EventToJSON(const Event& event);

void to_json(utils::OrderedJson& json, const Event& event);

}  // namespace zelvo::events
