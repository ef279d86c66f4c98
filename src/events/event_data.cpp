#include "events/event_data.hpp"

namespace zelvo::events {

utils::Json EventData::AsMap() const {
  try {
    utils::Json json = ToJSON();
    if (json.is_object()) return json;
  } catch (const std::exception&) {
    // A payload that cannot be converted reads as an empty map.
  }
  return utils::Json::object();
}

}  // namespace zelvo::events
