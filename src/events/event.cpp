#include "events/event.hpp"

#include "utils/time_format.hpp"

namespace zelvo::events {

std::string EventTimestamp() { return utils::FormatRFC3339(utils::Clock::now()); }

Event NewEvent(std::string kind, std::string step, std::string target, std::string message,
               std::string status, std::string level) {
  return NewEventData(std::move(kind), std::move(step), std::move(target), std::move(message),
                      std::move(status), std::move(level), EventData());
}

Event NewEventData(std::string kind, std::string step, std::string target, std::string message,
                   std::string status, std::string level, EventData data) {
  return Event{
      .Type = std::move(kind),
      .Step = std::move(step),
      .Target = std::move(target),
      .Message = std::move(message),
      .Status = std::move(status),
      .Level = std::move(level),
      .Timestamp = EventTimestamp(),
      .Data = std::move(data),
  };
}

utils::OrderedJson EventToJSON(const Event& event) {
  utils::OrderedJson json = utils::OrderedJson::object();
  json["type"] = event.Type;
  auto optional = [&json](const char* key, const std::string& value) {
    if (!value.empty()) json[key] = value;
  };
  optional("step", event.Step);
  optional("target", event.Target);
  optional("message", event.Message);
  optional("status", event.Status);
  optional("level", event.Level);
  json["timestamp"] = event.Timestamp;
  if (event.Data) json["data"] = event.Data.ToJSON();
  return json;
}

void to_json(utils::OrderedJson& json, const Event& event) { json = EventToJSON(event); }

}  // namespace zelvo::events
