#include "events/event_writer.hpp"

#include "utils/printable_text.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::events {

std::size_t EventWriter::Write(std::string_view chunk) {
  // A line feed or a carriage return is never part of a longer UTF-8
  // sequence: the repaired text splits at them byte by byte.
  for (char c : utils::ValidUTF8(chunk)) {
    if (c == '\n') {
      FinishLine();
    } else if (c != '\r') {
      line_ += c;
    }
  }
  return chunk.size();
}

void EventWriter::Close() { FinishLine(); }

void EventWriter::FinishLine() {
  std::string text(utils::TrimSpace(line_));
  line_.clear();
  if (text.empty() || emitter == nullptr) return;
  emitter->Emit(
      Event{.kind = EventKind::kLog, .step = step, .target = target, .message = std::move(text), .level = level});
}

}  // namespace zelvo::events
