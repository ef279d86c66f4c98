/*
 * Builds the event for one file by starting from the values of a created file and overriding what
 * the item's status changes.
 */
#include "bootstrap/file_event.hpp"

namespace zelvo::bootstrap {

events::Event BootstrapFileEvent(std::string step, std::string target, std::string message, BootstrapFileItem item) {
  events::Event event{.kind = events::EventKind::kBootstrapFileCreated,
                      .step = std::move(step),
                      .target = std::move(target),
                      .message = std::move(message),
                      .status = events::EventStatus::kCreated,
                      .level = events::EventLevel::kSuccess};
  // A status that no branch names keeps the created values, so a new status needs its own branch
  // here.
  if (item.status == "error") {
    event.kind = events::EventKind::kBootstrapFileError;
    event.status = events::EventStatus::kError;
    event.level = events::EventLevel::kError;
  } else if (item.status == "updated") {
    event.kind = events::EventKind::kBootstrapFileUpdated;
    event.status = events::EventStatus::kUpdated;
  } else if (item.status == "unchanged") {
    event.status = events::EventStatus::kUnchanged;
  }
  // Moves the item last, because the branches above still read its status.
  event.data = events::EventData::Of(std::move(item));
  return event;
}

}  // namespace zelvo::bootstrap
