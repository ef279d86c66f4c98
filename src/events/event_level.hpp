// How a listener presents an event. kNone is the empty level, which the
// event JSON leaves out.
#pragma once

#include <string_view>

#include "utils/error.hpp"

namespace zelvo::events {

enum class EventLevel {
  kNone,     // ""
  kInfo,     // "info"
  kSuccess,  // "success"
  kWarning,  // "warning"
  kError,    // "error"
  kPurple,   // "purple": a phase in progress
};

// The level as the event JSON writes it ("" for kNone).
std::string_view EventLevelText(EventLevel level);

// The level named by `text` ("" is kNone), or an error naming the unknown
// text.
Result<EventLevel> ParseEventLevel(std::string_view text);

}  // namespace zelvo::events
