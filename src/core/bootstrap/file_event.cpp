/*
 * Builds the event for one bootstrap file from the item's Status, starting from a created success,
 * which an unrecognised status keeps.
 */
#include "core/bootstrap/file_event.hpp"

namespace zelvo::core {

Event bootstrapFileEvent(std::string step, std::string target, std::string message, BootstrapFileItem item) {
  Event event{.kind = EventKind::kBootstrapFileCreated,
              .step = std::move(step),
              .target = std::move(target),
              .message = std::move(message),
              .status = EventStatus::kCreated,
              .level = EventLevel::kSuccess};
  if (item.Status == "error") {
    event.kind = EventKind::kBootstrapFileError;
    event.status = EventStatus::kError;
    event.level = EventLevel::kError;
  } else if (item.Status == "updated") {
    event.kind = EventKind::kBootstrapFileUpdated;
    event.status = EventStatus::kUpdated;
  } else if (item.Status == "unchanged") {
    // Kind and level stay those of a created file; only the status tells the two apart.
    event.status = EventStatus::kUnchanged;
  }
  // Moves the item, so it must follow the last read of item.Status.
  event.data = EventData::Of(std::move(item));
  return event;
}

}  // namespace zelvo::core
