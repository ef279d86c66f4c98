/*
 * Turns the counts and events of one synchronisation into a single JSON object, with the events as
 * an array in the order they were added.
 */
#include "workspace/sync_summary.hpp"

namespace zelvo::workspace {

utils::OrderedJson SummaryJSON(const SyncSummary& summary) {
  // Created as an array at once, so a run without events gives [] and not null.
  utils::OrderedJson events = utils::OrderedJson::array();
  for (const auto& event : summary.events) {
    events.push_back(utils::OrderedJson{{"status", event.status}, {"path", event.path}, {"message", event.message}});
  }
  return utils::OrderedJson{{"created", summary.created},     {"updated", summary.updated},
                            {"pulled", summary.pulled},       {"conflicts", summary.conflicts},
                            {"unchanged", summary.unchanged}, {"skipped", summary.skipped},
                            {"events", std::move(events)}};
}

}  // namespace zelvo::workspace
