/*
 * Turns written chunks into log events, one for each finished line that is not blank. Text after
 * the last line break waits in the writer until a later Write completes it or Close sends it. The
 * level, target and step set on the writer are copied to its events, and a Recorder collects them
 * for comparison.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "events/event_writer.hpp"

namespace zelvo::events {
namespace {

struct Recorder : Emitter {
  std::vector<Event> events;
  void Emit(const Event& event) override { events.push_back(event); }
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto& event : events) out.push_back(event.message);
    return out;
  }
};

TEST(EventWriter, EmitsFinishedLinesAndTheLastOnClose) {
  Recorder recorder;
  EventWriter writer;
  writer.emitter = &recorder;
  writer.level = EventLevel::kInfo;
  writer.target = "npm";
  writer.step = "install";

  EXPECT_EQ(writer.Write("abc"), 3u);
  EXPECT_TRUE(recorder.events.empty());
  // "def" completes the waiting "abc", and the carriage return is trimmed away. The empty line and
  // the one with two spaces emit nothing, and "xyz" has no line break, so it waits for Close.
  const std::string second = "def\r\n\n  \nxyz";
  EXPECT_EQ(writer.Write(second), second.size());
  ASSERT_EQ(recorder.Messages(), std::vector<std::string>{"abcdef"});
  writer.Close();
  ASSERT_EQ(recorder.Messages(), (std::vector<std::string>{"abcdef", "xyz"}));

  const Event& first = recorder.events[0];
  EXPECT_EQ(first.kind, EventKind::kLog);
  EXPECT_EQ(first.step, "install");
  EXPECT_EQ(first.target, "npm");
  EXPECT_EQ(first.level, EventLevel::kInfo);
  EXPECT_EQ(first.status, EventStatus::kNone);
  EXPECT_FALSE(first.timestamp.empty());
}

TEST(EventWriter, CloseWithoutPendingTextEmitsNothing) {
  Recorder recorder;
  EventWriter writer;
  writer.emitter = &recorder;
  writer.Write("linha\n");
  writer.Close();
  // The second Close finds nothing pending, so closing again must not repeat a line.
  writer.Close();
  EXPECT_EQ(recorder.Messages(), std::vector<std::string>{"linha"});
}

TEST(EventWriter, WithoutEmitterAcceptsEverything) {
  EventWriter writer;
  // The return value counts the bytes taken in, even with no emitter and invalid text: two
  // letters, three line breaks and the bytes FF and FE make 7.
  EXPECT_EQ(writer.Write("a\nb\n\xff\xfe\n"), 7u);
  writer.Close();
}

TEST(EventWriter, DecodesEachChunkOnItsOwn) {
  struct Case {
    std::vector<std::string> chunks;
    std::string line;
  };
  // U+FFFD in UTF-8. One stands for each byte that cannot be decoded, so the three bytes of the
  // surrogate below give three of them.
  const std::string replacement = "\xEF\xBF\xBD";
  const std::vector<Case> cases = {
      {{"ação ok\n"}, "ação ok"},
      // "ç" split between two chunks: each half is invalid on its own.
      {{"a\xC3", "\xA7\n"}, "a" + replacement + replacement},
      {{"x\xFFy\n"}, "x" + replacement + "y"},
      // Overlong form of "/", an encoded surrogate, and a truncated sequence.
      {{"\xC0\xAF|\xED\xA0\x80|\xE2\x82\n"},
       replacement + replacement + "|" + replacement + replacement + replacement + "|" + replacement + replacement},
      // Unicode white space around the text is removed, inner space kept.
      {{"\xC2\xA0\xE2\x80\x83 a  b \t\xE3\x80\x80\n"}, "a  b"},
  };
  for (const auto& test : cases) {
    Recorder recorder;
    EventWriter writer;
    writer.emitter = &recorder;
    for (const auto& chunk : test.chunks) writer.Write(chunk);
    ASSERT_EQ(recorder.events.size(), 1u) << test.line;
    EXPECT_EQ(recorder.events[0].message, test.line);
  }
}

}  // namespace
}  // namespace zelvo::events
