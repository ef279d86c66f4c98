// The event vocabularies: every value's text reads back as that value, the
// texts on the wire are the ones listeners know, and unknown text is refused.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "events/event_kind.hpp"
#include "events/event_level.hpp"
#include "events/event_status.hpp"

namespace zelvo::events {
namespace {

// Every value of each vocabulary with the text the event JSON carries.
const std::pair<EventKind, std::string> kKinds[] = {
    {EventKind::kBootstrapStart, "bootstrap:start"},
    {EventKind::kBootstrapLog, "bootstrap:log"},
    {EventKind::kBootstrapAnalysisUpdate, "bootstrap:analysis:update"},
    {EventKind::kBootstrapPhaseProgress, "bootstrap:phase:progress"},
    {EventKind::kBootstrapPhaseStart, "bootstrap:phase:start"},
    {EventKind::kBootstrapPhaseSuccess, "bootstrap:phase:success"},
    {EventKind::kBootstrapPhaseError, "bootstrap:phase:error"},
    {EventKind::kBootstrapFileCreated, "bootstrap:file:created"},
    {EventKind::kBootstrapFileUpdated, "bootstrap:file:updated"},
    {EventKind::kBootstrapFileError, "bootstrap:file:error"},
    {EventKind::kBootstrapDone, "bootstrap:done"},
    {EventKind::kLog, "log"},
    {EventKind::kDiagnosticUpdate, "diagnostic:update"},
    {EventKind::kInstallStart, "install:start"},
    {EventKind::kInstallProgress, "install:progress"},
    {EventKind::kInstallSuccess, "install:success"},
    {EventKind::kInstallError, "install:error"},
    {EventKind::kConfigStart, "config:start"},
    {EventKind::kConfigSuccess, "config:success"},
    {EventKind::kConfigError, "config:error"},
    {EventKind::kDone, "done"},
    {EventKind::kVaultAnalyzed, "vault:analyzed"},
    {EventKind::kCloudStatus, "cloud:status"},
    {EventKind::kCloudSession, "cloud:session"},
    {EventKind::kWorkspacePath, "workspace:path"},
    {EventKind::kWorkspaceSync, "workspace:sync"},
};

// Here the empty text is a real value: "" reads back as kNone, whereas an event kind refuses it.
// The texts of two words use a hyphen, as in "would-pull". A new status needs its own row, because
// the loop below checks only what is listed.
const std::pair<EventStatus, std::string> kStatuses[] = {
    {EventStatus::kNone, ""},
    {EventStatus::kRunning, "running"},
    {EventStatus::kPending, "pending"},
    {EventStatus::kDone, "done"},
    {EventStatus::kError, "error"},
    {EventStatus::kConfigured, "configured"},
    {EventStatus::kCreated, "created"},
    {EventStatus::kUpdated, "updated"},
    {EventStatus::kDisabled, "disabled"},
    {EventStatus::kWarning, "warning"},
    {EventStatus::kChecking, "checking"},
    {EventStatus::kInstalling, "installing"},
    {EventStatus::kInstalled, "installed"},
    {EventStatus::kMissing, "missing"},
    {EventStatus::kSkipped, "skipped"},
    {EventStatus::kUnchanged, "unchanged"},
    {EventStatus::kPulled, "pulled"},
    {EventStatus::kConflict, "conflict"},
    {EventStatus::kWouldPull, "would-pull"},
    {EventStatus::kWouldCreate, "would-create"},
    {EventStatus::kWouldUpdate, "would-update"},
};

// As with the statuses, the empty text stands for kNone and must read back as that value.
// "warning" and "error" are also status texts, which does no harm because each vocabulary has its
// own parser.
const std::pair<EventLevel, std::string> kLevels[] = {
    {EventLevel::kNone, ""},           {EventLevel::kInfo, "info"},   {EventLevel::kSuccess, "success"},
    {EventLevel::kWarning, "warning"}, {EventLevel::kError, "error"}, {EventLevel::kPurple, "purple"},
};

// Runs every row in both directions, value to text and text to value, so the two conversions
// cannot drift apart for a listed entry.
TEST(EventVocabulary, EachValueHasItsTextAndReadsBack) {
  // Collects the texts of the kinds alone. "done" is both a kind and a status, so putting the
  // statuses in the same set would report a repeat.
  std::set<std::string> texts;
  for (const auto& [kind, text] : kKinds) {
    EXPECT_EQ(EventKindText(kind), text);
    EXPECT_EQ(ParseEventKind(text), kind) << text;
    // The second part of insert's result is false when the text was already there, which names the
    // repeated row directly.
    EXPECT_TRUE(texts.insert(text).second) << "texto repetido: " << text;
  }
  // No set is needed to find repeats here: if two statuses shared a text, the parser could return
  // only one of them and the other row would fail.
  for (const auto& [status, text] : kStatuses) {
    EXPECT_EQ(EventStatusText(status), text);
    EXPECT_EQ(ParseEventStatus(text), status) << text;
  }
  for (const auto& [level, text] : kLevels) {
    EXPECT_EQ(EventLevelText(level), text);
    EXPECT_EQ(ParseEventLevel(text), level) << text;
  }
}

TEST(EventVocabulary, RefusesUnknownTextNamingIt) {
  // Texts are exact: no other case, no blank ends, no prefix.
  for (const char* text : {"", "Log", " log", "bootstrap", "bootstrap:phase", "install:start "}) {
    auto kind = ParseEventKind(text);
    // Stops the test before error() is read from a result that holds a value.
    ASSERT_FALSE(kind) << text;
    // The message quotes the refused text as given, so the blank at the end of "install:start "
    // stays visible.
    EXPECT_EQ(kind.error().message(), "tipo de evento desconhecido: \"" + std::string(text) + "\"");
  }
  // "would_pull" differs from the known "would-pull" only in its separator, and "Running" only in
  // its capital letter; neither is corrected to the nearest status.
  for (const char* text : {"Running", "ok", "would_pull"}) {
    auto status = ParseEventStatus(text);
    ASSERT_FALSE(status) << text;
    EXPECT_EQ(status.error().message(), "status de evento desconhecido: \"" + std::string(text) + "\"");
  }
  // The final blank in "purple " is enough for a refusal, since the parser does not trim its
  // input.
  for (const char* text : {"INFO", "debug", "purple "}) {
    auto level = ParseEventLevel(text);
    ASSERT_FALSE(level) << text;
    EXPECT_EQ(level.error().message(), "nível de evento desconhecido: \"" + std::string(text) + "\"");
  }
}

}  // namespace
}  // namespace zelvo::events
