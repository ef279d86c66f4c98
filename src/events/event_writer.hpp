// Turns the text output of a child process into "log" events, one per
// non-blank line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "events/emitter.hpp"

namespace zelvo::events {

// Fed from one thread at a time: when two output streams share a writer,
// send them through one pipe or guard the writer with a lock.
class EventWriter {
 public:
  // Where finished lines go; may be null (the writer then only consumes).
  // Not owned: it must outlive the writer.
  events::Emitter* emitter = nullptr;
  EventLevel level = EventLevel::kNone;
  std::string target;
  std::string step;

  // Accepts a chunk of output; always the whole chunk, never failing. Each
  // chunk is decoded on its own: invalid UTF-8 (a character split between
  // chunks included) becomes U+FFFD. Carriage returns are dropped.
  std::size_t Write(std::string_view chunk);

  // Emits the unfinished last line, if any.
  void Close();

 private:
  void FinishLine();

  std::string line_;
};

}  // namespace zelvo::events
