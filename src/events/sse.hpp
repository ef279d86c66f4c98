// The Server-Sent-Events form of an event: one unnamed message whose data is
// the event's JSON object on a single line.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "events/event.hpp"
#include "utils/error.hpp"

namespace zelvo::events {

// "data: " + the event's JSON + two line feeds. Fails when the payload
// cannot be encoded.
Result<std::string> SSEMessage(const Event& event);

// Receives the bytes of one message in a single call; returns the
// connection's error.
using SSEWriter = std::function<Result<void>(std::string_view bytes)>;

// Writes the message in one call, or returns the encoding error without
// writing anything. Flushing is the caller's business.
Result<void> WriteSSE(const SSEWriter& writer, const Event& event);

}  // namespace zelvo::events
