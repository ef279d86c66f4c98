#include "events/sse.hpp"

#include <exception>

namespace zelvo::events {

Result<std::string> SSEMessage(const Event& event) {
  utils::OrderedJson json;
  try {
    json = EventToJSON(event);
  } catch (const std::exception& error) {
    return Fail(Errorf("evento {} não pôde ser convertido em JSON: {}", EventKindText(event.kind), error.what()));
  }
  // Compact dumping never breaks the line: control characters are escaped.
  return "data: " + utils::DumpJSON(json) + "\n\n";
}

Result<void> WriteSSE(const SSEWriter& writer, const Event& event) {
  std::string message = ZELVO_TRY(SSEMessage(event));
  return writer(message);
}

}  // namespace zelvo::events
