// An output stream whose lines become "log" events: what installing
// processes print reaches the desktop app. Both output streams of a child
// may share it; a lock keeps their chunks whole.
#pragma once

#include <mutex>
#include <ostream>
#include <streambuf>

#include "events/event_writer.hpp"

namespace zelvo::studio::setup {

class EventLogStream : public std::ostream {
 public:
  EventLogStream(events::Emitter& events, std::string step, events::EventLevel level);
  // Emits the unfinished last line.
  ~EventLogStream() override;

 private:
  class Buffer : public std::streambuf {
   public:
    explicit Buffer(events::EventWriter& writer) : writer_(writer) {}

   protected:
    int overflow(int c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;

   private:
    events::EventWriter& writer_;
    std::mutex mutex_;
  };

  events::EventWriter writer_;
  Buffer buffer_;
};

}  // namespace zelvo::studio::setup
