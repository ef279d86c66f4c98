/*
 * Builds the JSON form of an event by adding keys in the order they must appear, because the
 * ordered object keeps insertion order, and supplies the time stamp that new events carry.
 */
#include "events/event.hpp"

#include "utils/time_format.hpp"

namespace zelvo::events {

std::string EventTimestamp() { return utils::FormatRFC3339(utils::Clock::now()); }

utils::OrderedJson EventToJSON(const Event& event) {
  utils::OrderedJson json = utils::OrderedJson::object();
  json["type"] = EventKindText(event.kind);
  auto optional = [&json](const char* key, std::string_view value) {
    // kNone statuses and levels have the text "", so they drop out here like unset strings: a kLog
    // event with only a message yields type, message and timestamp.
    if (!value.empty()) json[key] = value;
  };
  optional("step", event.step);
  optional("target", event.target);
  optional("message", event.message);
  optional("status", EventStatusText(event.status));
  optional("level", EventLevelText(event.level));
  json["timestamp"] = event.timestamp;
  if (event.data) json["data"] = event.data.ToJSON();
  return json;
}

void to_json(utils::OrderedJson& json, const Event& event) { json = EventToJSON(event); }

}  // namespace zelvo::events
