// The progress and log record of long operations, and its JSON form.
#pragma once

#include <string>

#include "events/event_data.hpp"
#include "utils/json.hpp"

namespace zelvo::events {

// Every field but Data is text; empty texts (other than Type and Timestamp)
// are left out of the JSON form.
struct Event {
  std::string Type;
  std::string Step;
  std::string Target;
  std::string Message;
  std::string Status;
  std::string Level;
  std::string Timestamp;
  EventData Data;
};

// An event stamped with the current time and no payload.
Event NewEvent(std::string kind, std::string step, std::string target, std::string message,
               std::string status, std::string level);

// The same with a payload.
Event NewEventData(std::string kind, std::string step, std::string target, std::string message,
                   std::string status, std::string level, EventData data);

// The current time in the form events carry.
std::string EventTimestamp();

// Keys in field order: type, step, target, message, status, level,
// timestamp, data. May throw what a payload's conversion throws.
utils::OrderedJson EventToJSON(const Event& event);

void to_json(utils::OrderedJson& json, const Event& event);

}  // namespace zelvo::events
