/*
 * Passes text written to an ostream on to an event writer under a lock, and closes the writer on
 * destruction.
 */
#include "studio/setup/event_stream.hpp"

#include <string_view>

namespace zelvo::studio::setup {

EventLogStream::EventLogStream(events::Emitter& events, std::string step, events::EventLevel level)
    : std::ostream(nullptr), buffer_(writer_) {
  writer_.emitter = &events;
  writer_.level = level;
  writer_.step = std::move(step);
  // The base is built before buffer_, so it starts with a null buffer; setting the real one also
  // clears the error state this caused.
  rdbuf(&buffer_);
}

EventLogStream::~EventLogStream() { writer_.Close(); }

int EventLogStream::Buffer::overflow(int c) {
  if (c == traits_type::eof()) return traits_type::not_eof(c);
  char byte = static_cast<char>(c);
  xsputn(&byte, 1);
  return c;
}

std::streamsize EventLogStream::Buffer::xsputn(const char* text, std::streamsize count) {
  std::lock_guard lock(mutex_);
  writer_.Write(std::string_view(text, static_cast<std::size_t>(count)));
  return count;
}

}  // namespace zelvo::studio::setup
