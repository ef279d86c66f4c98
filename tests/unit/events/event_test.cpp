/*
 * Follows an event from its construction to the bytes a listener receives. EventData::Of holds a
 * typed record, which As returns only when asked for that type, while AsMap and EventToJSON go
 * through the record's to_json. An event then leaves through an Emitter or through WriteSSE, which
 * encodes it first and calls the writer afterwards. The small records below cover the payload
 * shapes: an object, an array and one that cannot be encoded.
 */
#include <regex>
#include <stdexcept>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "events/emitter.hpp"
#include "events/event.hpp"
#include "events/sse.hpp"

namespace zelvo::events {
namespace {

using utils::Json;
using utils::OrderedJson;

// Stand-ins for the records other packages put in events.
struct PhaseRecord {
  std::string id;
  int order = 0;
};
// The JSON library finds this overload by argument type, so it has to live in the record's own
// namespace. OrderedJson keeps id before order, which the text comparison in TellsRecordKindsApart
// relies on.
void to_json(OrderedJson& json, const PhaseRecord& record) {
  json = OrderedJson{{"id", record.id}, {"order", record.order}};
}

struct ProgressRecord {
  int percent = 0;
};
void to_json(OrderedJson& json, const ProgressRecord& record) { json = OrderedJson{{"percent", record.percent}}; }

// Encodes to an array, so it has no keys to offer when read as a map.
struct ListRecord {};
void to_json(OrderedJson& json, const ListRecord&) { json = OrderedJson::array({1, 2}); }

// Throws while being encoded, which lets the tests reach the failure paths of AsMap and WriteSSE.
struct BrokenRecord {};
void to_json(OrderedJson&, const BrokenRecord&) { throw std::runtime_error("sem forma JSON"); }

// Whole seconds only, ending in Z or a numeric offset. regex_match needs the entire text to fit,
// so a fraction of a second would fail.
const std::regex kRFC3339(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(Z|[+-]\d{2}:\d{2}))");

TEST(Event, LeavesWhatIsNotNamedEmptyAndStampsTheTime) {
  Event event{.kind = EventKind::kBootstrapLog, .step = "runtime", .message = "linha", .level = EventLevel::kInfo};
  EXPECT_EQ(event.kind, EventKind::kBootstrapLog);
  EXPECT_EQ(event.step, "runtime");
  EXPECT_EQ(event.target, "");
  EXPECT_EQ(event.message, "linha");
  EXPECT_EQ(event.status, EventStatus::kNone);
  EXPECT_EQ(event.level, EventLevel::kInfo);
  EXPECT_TRUE(std::regex_match(event.timestamp, kRFC3339)) << event.timestamp;
  EXPECT_FALSE(event.data.HasValue());
}

// Texts follow a fixed field order, with data last. Keys inside a JSON payload come out sorted: b
// is given before a, yet a is written first.
TEST(EventJSON, KeepsFieldOrderAndLeavesOutEmptyTexts) {
  Event full{.kind = EventKind::kBootstrapDone,
             .step = "s",
             .target = "g",
             .message = "m",
             .status = EventStatus::kDone,
             .level = EventLevel::kSuccess,
             .timestamp = "2024-01-02T03:04:05Z",
             .data = EventData::FromJSON(Json{{"b", 1}, {"a", "x"}})};
  EXPECT_EQ(utils::DumpJSON(EventToJSON(full)),
            R"({"type":"bootstrap:done","step":"s","target":"g","message":"m","status":"done","level":"success",)"
            R"("timestamp":"2024-01-02T03:04:05Z","data":{"a":"x","b":1}})");

  // Without status, level, texts or payload only the type and the timestamp remain; the other keys
  // are left out, not written as empty strings.
  Event bare{.kind = EventKind::kDone, .timestamp = "2024-01-02T03:04:05-03:00"};
  EXPECT_EQ(utils::DumpJSON(EventToJSON(bare)), R"({"type":"done","timestamp":"2024-01-02T03:04:05-03:00"})");
}

TEST(EventData, TellsRecordKindsApart) {
  Event phase{
      .kind = EventKind::kBootstrapPhaseStart, .step = "phase-1", .data = EventData::Of(PhaseRecord{"phase-1", 1})};
  Event progress{
      .kind = EventKind::kBootstrapPhaseProgress, .step = "phase-1", .data = EventData::Of(ProgressRecord{40})};

  ASSERT_NE(phase.data.As<PhaseRecord>(), nullptr);
  EXPECT_EQ(phase.data.As<PhaseRecord>()->order, 1);
  EXPECT_EQ(phase.data.As<ProgressRecord>(), nullptr);
  // A record that could be turned into JSON is still not stored as Json, so asking for that type
  // gives null too.
  EXPECT_EQ(phase.data.As<Json>(), nullptr);
  ASSERT_NE(progress.data.As<ProgressRecord>(), nullptr);
  EXPECT_EQ(progress.data.As<PhaseRecord>(), nullptr);

  EXPECT_EQ(utils::DumpJSON(EventToJSON(phase)["data"]), R"({"id":"phase-1","order":1})");
}

TEST(EventData, ReadsAnyPayloadAsAMap) {
  EXPECT_EQ(EventData::Of(PhaseRecord{"p", 2}).AsMap(), (Json{{"id", "p"}, {"order", 2}}));
  EXPECT_EQ(EventData::FromJSON(Json{{"files", 3}}).AsMap(), (Json{{"files", 3}}));
  // No payload, a payload that is not an object and one whose encoding throws all read as an empty
  // object. Callers of AsMap therefore see neither null nor an exception here.
  EXPECT_EQ(EventData().AsMap(), Json::object());
  EXPECT_EQ(EventData::Of(ListRecord{}).AsMap(), Json::object());
  EXPECT_EQ(EventData::Of(BrokenRecord{}).AsMap(), Json::object());
}

TEST(EventData, CopiesShareTheRecord) {
  Event first{.data = EventData::Of(PhaseRecord{"p", 1})};
  Event copy = first;
  // Equal addresses show that copying an event does not copy its record, so both copies look at
  // one object.
  EXPECT_EQ(first.data.As<PhaseRecord>(), copy.data.As<PhaseRecord>());
}

TEST(EmitterFunc, CallsTheFunctionOrNothing) {
  int calls = 0;
  EmitterFunc counting([&](const Event&) { ++calls; });
  counting.Emit(Event{});
  EXPECT_EQ(calls, 1);

  EmitterFunc empty;
  empty.Emit(Event{});
  // OrNop turns a null pointer into an emitter that can be called and does nothing. The count
  // reaches 2 from the direct call and the call through OrNop(&counting) alone.
  OrNop(nullptr).Emit(Event{});
  OrNop(&counting).Emit(Event{});
  EXPECT_EQ(calls, 2);
}

TEST(WriteSSE, WritesOneUnnamedMessageInOneCall) {
  std::vector<std::string> writes;
  SSEWriter writer = [&](std::string_view bytes) -> Result<void> {
    writes.emplace_back(bytes);
    return {};
  };
  Event event{.kind = EventKind::kDone, .timestamp = "2024-05-06T07:08:09Z"};
  ASSERT_TRUE(WriteSSE(writer, event));
  // One write for the whole message means its parts cannot be separated by another write on the
  // same connection.
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0], "data: {\"type\":\"done\",\"timestamp\":\"2024-05-06T07:08:09Z\"}\n\n");
}

TEST(WriteSSE, KeepsTheMessageOnOneLine) {
  std::string written;
  SSEWriter writer = [&](std::string_view bytes) -> Result<void> {
    written = bytes;
    return {};
  };
  Event event{.kind = EventKind::kLog, .message = "linha 1\nlinha 2\r\xff", .level = EventLevel::kInfo};
  ASSERT_TRUE(WriteSSE(writer, event));
  ASSERT_TRUE(written.starts_with("data: "));
  ASSERT_TRUE(written.ends_with("\n\n"));
  std::string body = written.substr(6, written.size() - 8);
  EXPECT_EQ(body.find('\n'), std::string::npos);
  auto parsed = utils::ParseJSON(body);
  ASSERT_TRUE(parsed) << body;
  // The line breaks travel escaped and come back on parsing. The invalid byte FF cannot be carried
  // in JSON, so it arrives as U+FFFD, the bytes EF BF BD.
  EXPECT_EQ((*parsed)["message"], "linha 1\nlinha 2\r\xEF\xBF\xBD");
}

TEST(WriteSSE, ReturnsTheEncodingErrorWithoutWriting) {
  int writes = 0;
  SSEWriter writer = [&](std::string_view) -> Result<void> {
    ++writes;
    return {};
  };
  Event event{.data = EventData::Of(BrokenRecord{})};
  auto result = WriteSSE(writer, event);
  ASSERT_FALSE(result);
  EXPECT_THAT(result.error().message(), ::testing::HasSubstr("sem forma JSON"));
  // Encoding comes before writing, so a failure leaves no half message on the connection.
  EXPECT_EQ(writes, 0);
}

TEST(WriteSSE, ReturnsTheConnectionError) {
  SSEWriter writer = [](std::string_view) -> Result<void> { return Fail("conexão encerrada"); };
  auto result = WriteSSE(writer, Event{});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "conexão encerrada");
}

}  // namespace
}  // namespace zelvo::events
