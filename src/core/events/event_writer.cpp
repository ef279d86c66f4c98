/*
 * Splits written bytes into lines and emits each non-blank one as a log event; text without a
 * newline waits in line_ for a later Write or for Close.
 */
#include "core/events/event_writer.hpp"

#include "core/events/utf8_text.hpp"

namespace zelvo::core {

std::size_t EventWriter::Write(std::string_view chunk) {
  std::string_view rest = chunk;
  while (!rest.empty()) {
    DecodedRune next = DecodeRune(rest);
    rest.remove_prefix(next.length);
    if (next.rune == U'\n') {
      FinishLine();
    } else if (next.rune != U'\r') {
      AppendUTF8(line_, next.rune);
    }
  }
  return chunk.size();
}

void EventWriter::Close() { FinishLine(); }

void EventWriter::FinishLine() {
  std::string text(TrimSpace(line_));
  line_.clear();
  // The buffer is already cleared here, so without an emitter lines are dropped, not collected.
  if (text.empty() || Emitter == nullptr) return;
  Emitter->Emit(NewEvent("log", Step, Target, std::move(text), "", Level));
}

}  // namespace zelvo::core
