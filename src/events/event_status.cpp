/*
 * Maps event statuses to their JSON words and back through one table shared by both functions, so
 * a status added to the enum needs its row here to be written and parsed.
 */
#include "events/event_status.hpp"

#include "utils/enum_texts.hpp"
#include "utils/quote.hpp"

namespace zelvo::events {
namespace {

using S = EventStatus;

// "error" and "warning" are also level words, so a text must go to the parser of the field it came
// from. The empty kNone text keeps "status" out of the JSON.
constexpr utils::EnumTexts kEventStatusTexts{std::to_array<std::pair<EventStatus, std::string_view>>({
    {S::kNone, ""},
    {S::kRunning, "running"},
    {S::kPending, "pending"},
    {S::kDone, "done"},
    {S::kError, "error"},
    {S::kConfigured, "configured"},
    {S::kCreated, "created"},
    {S::kUpdated, "updated"},
    {S::kDisabled, "disabled"},
    {S::kWarning, "warning"},
    {S::kChecking, "checking"},
    {S::kInstalling, "installing"},
    {S::kInstalled, "installed"},
    {S::kMissing, "missing"},
    {S::kSkipped, "skipped"},
    {S::kUnchanged, "unchanged"},
    {S::kPulled, "pulled"},
    {S::kConflict, "conflict"},
    {S::kWouldPull, "would-pull"},
    {S::kWouldCreate, "would-create"},
    {S::kWouldUpdate, "would-update"},
})};

}  // namespace

std::string_view EventStatusText(EventStatus status) { return kEventStatusTexts.Text(status); }

// The empty text succeeds with kNone; "would-pull" gives kWouldPull, and a word without a row
// fails.
Result<EventStatus> ParseEventStatus(std::string_view text) {
  if (auto status = kEventStatusTexts.Find(text)) return *status;
  return Fail(Errorf("status de evento desconhecido: {}", utils::QuoteEscaped(text)));
}

}  // namespace zelvo::events
