/*
 * Maps event levels to their JSON words and back through one table, with unknown words returned as
 * errors.
 */
#include "events/event_level.hpp"

#include "utils/enum_texts.hpp"
#include "utils/quote.hpp"

namespace zelvo::events {
namespace {

using L = EventLevel;

// The kNone row does two jobs: its empty text makes EventToJSON omit "level", and it lets "" parse
// as kNone instead of failing.
constexpr utils::EnumTexts kEventLevelTexts{std::to_array<std::pair<EventLevel, std::string_view>>({
    {L::kNone, ""},
    {L::kInfo, "info"},
    {L::kSuccess, "success"},
    {L::kWarning, "warning"},
    {L::kError, "error"},
    {L::kPurple, "purple"},
})};

}  // namespace

std::string_view EventLevelText(EventLevel level) { return kEventLevelTexts.Text(level); }

Result<EventLevel> ParseEventLevel(std::string_view text) {
  if (auto level = kEventLevelTexts.Find(text)) return *level;
  return Fail(Errorf("nível de evento desconhecido: {}", utils::QuoteEscaped(text)));
}

}  // namespace zelvo::events
