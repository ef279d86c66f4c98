/*
 * Translates event kinds to and from their JSON words through a single table, so writing and
 * parsing cannot drift apart. EventToJSON takes the "type" value from here; a text that matches no
 * row becomes an error result carrying that text, not a default kind.
 */
#include "events/event_kind.hpp"

#include "utils/enum_texts.hpp"
#include "utils/quote.hpp"

namespace zelvo::events {
namespace {

using K = EventKind;

// A new enumerator needs a row here too, since both directions look only at this table;
// std::to_array deduces the length, so no count has to be changed. Changing a text changes the
// "type" that listeners of the JSON form receive.
constexpr utils::EnumTexts kEventKindTexts{std::to_array<std::pair<EventKind, std::string_view>>({
    {K::kBootstrapStart, "bootstrap:start"},
    {K::kBootstrapLog, "bootstrap:log"},
    {K::kBootstrapAnalysisUpdate, "bootstrap:analysis:update"},
    {K::kBootstrapPhaseProgress, "bootstrap:phase:progress"},
    {K::kBootstrapPhaseStart, "bootstrap:phase:start"},
    {K::kBootstrapPhaseSuccess, "bootstrap:phase:success"},
    {K::kBootstrapPhaseError, "bootstrap:phase:error"},
    {K::kBootstrapFileCreated, "bootstrap:file:created"},
    {K::kBootstrapFileUpdated, "bootstrap:file:updated"},
    {K::kBootstrapFileError, "bootstrap:file:error"},
    {K::kBootstrapDone, "bootstrap:done"},
    {K::kLog, "log"},
    {K::kDiagnosticUpdate, "diagnostic:update"},
    {K::kInstallStart, "install:start"},
    {K::kInstallProgress, "install:progress"},
    {K::kInstallSuccess, "install:success"},
    {K::kInstallError, "install:error"},
    {K::kConfigStart, "config:start"},
    {K::kConfigSuccess, "config:success"},
    {K::kConfigError, "config:error"},
    {K::kDone, "done"},
    {K::kVaultAnalyzed, "vault:analyzed"},
    {K::kCloudStatus, "cloud:status"},
    {K::kCloudSession, "cloud:session"},
    {K::kWorkspacePath, "workspace:path"},
    {K::kWorkspaceSync, "workspace:sync"},
})};

}  // namespace

std::string_view EventKindText(EventKind kind) { return kEventKindTexts.Text(kind); }

Result<EventKind> ParseEventKind(std::string_view text) {
  // Whole texts are looked up, prefix included: "bootstrap:done" gives kBootstrapDone, while
  // "done" gives kDone.
  if (auto kind = kEventKindTexts.Find(text)) return *kind;
  return Fail(Errorf("tipo de evento desconhecido: {}", utils::QuoteEscaped(text)));
}

}  // namespace zelvo::events
