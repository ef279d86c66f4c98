// The stream text shared by the bridge's streams: one encoding per event,
// the same text for every stream, a bounded number of events kept, and an
// event without a JSON form skipped by all.
#include "studio/encoded_events.hpp"

#include <stdexcept>

#include <gtest/gtest.h>

#include "events/sse.hpp"

namespace zelvo::studio {
namespace {

// Counts its own conversions to JSON through a pointer, so copies of the record add to the same
// counter. The counter has to outlive the events that hold the record.
struct CountedRecord {
  int* encodings;
};
void to_json(utils::OrderedJson& json, const CountedRecord& record) {
  ++*record.encodings;
  json = utils::OrderedJson{{"ok", true}};
}

// Its conversion throws, which stands for event data that has no JSON form.
struct UnencodableRecord {};
void to_json(utils::OrderedJson&, const UnencodableRecord&) { throw std::runtime_error("sem forma JSON"); }

// Message takes a shared pointer, so the tests can pass the same event object again and again.
events::EventPtr Shared(events::Event event) { return std::make_shared<const events::Event>(std::move(event)); }

TEST(EncodedEvents, EachEventIsEncodedOnceForEveryStream) {
  EncodedEvents encoded;
  int encodings = 0;
  const auto event = Shared(events::Event{.step = "install",
                                          .message = "olá",
                                          .level = events::EventLevel::kInfo,
                                          .data = events::EventData::Of(CountedRecord{&encodings})});
  const auto expected = events::SSEMessage(*event);
  ASSERT_TRUE(expected.has_value());
  // Building the expected text has already converted the record, so the count starts over before
  // the cache is used.
  encodings = 0;
  const auto first = encoded.Message(event);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first, *expected);
  // A hundred further requests for the same event must return the first text without raising the
  // count above one.
  for (int stream = 0; stream < 100; ++stream) EXPECT_EQ(encoded.Message(event), first);
  EXPECT_EQ(encodings, 1);
  EXPECT_EQ(encoded.Size(), 1u);
}

TEST(EncodedEvents, KeepsAFixedNumberOfEventsAndEncodesAForgottenOneAgain) {
  EncodedEvents encoded;
  int encodings = 0;
  std::vector<events::EventPtr> events;
  // The bound is inclusive, so kLimit + 1 events go in and exactly one must be dropped.
  for (std::size_t i = 0; i <= EncodedEvents::kLimit; ++i) {
    events.push_back(Shared(events::Event{.message = std::to_string(i),
                                          .level = events::EventLevel::kInfo,
                                          .data = events::EventData::Of(CountedRecord{&encodings})}));
    ASSERT_TRUE(encoded.Message(events.back()).has_value());
  }
  EXPECT_EQ(encoded.Size(), EncodedEvents::kLimit);
  EXPECT_EQ(encodings, static_cast<int>(EncodedEvents::kLimit) + 1);
  (void)encoded.Message(events.back());
  // The newest event is still held, so asking again converts nothing.
  EXPECT_EQ(encodings, static_cast<int>(EncodedEvents::kLimit) + 1);
  (void)encoded.Message(events.front());
  // The oldest event was the one dropped. It is converted once more and stored again, while the
  // size stays at the limit.
  EXPECT_EQ(encodings, static_cast<int>(EncodedEvents::kLimit) + 2);
  EXPECT_EQ(encoded.Size(), EncodedEvents::kLimit);
}

TEST(EncodedEvents, AnEventWithoutJSONFormIsSkippedByEveryStream) {
  EncodedEvents encoded;
  const auto broken =
      Shared(events::Event{.level = events::EventLevel::kInfo, .data = events::EventData::Of(UnencodableRecord{})});
  EXPECT_FALSE(encoded.Message(broken).has_value());
  EXPECT_FALSE(encoded.Message(broken).has_value());
  // The failure takes up an entry like a success does, and two requests for the same event leave
  // just one.
  EXPECT_EQ(encoded.Size(), 1u);
}

}  // namespace
}  // namespace zelvo::studio
