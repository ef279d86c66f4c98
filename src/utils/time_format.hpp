// The time forms zelvo writes: RFC 3339 with whole seconds and a numeric
// offset ("Z" at offset zero), folder stamps and session ids, in local time.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo::utils {

using Clock = std::chrono::system_clock;
using TimePoint = Clock::time_point;

// 2006-01-02T15:04:05-03:00 (local) or ...Z when the local offset is zero.
std::string FormatRFC3339(TimePoint time);
// The same instant in UTC: 2006-01-02T18:04:05Z.
std::string FormatRFC3339UTC(TimePoint time);
// 2006-01-02-15-04-05, local time (backups, logs, conflict copies).
std::string FormatFolderStamp(TimePoint time);
// 20060102-150405, local time (session identifiers).
std::string FormatSessionID(TimePoint time);
// 2006-01-02, local date.
std::string FormatDate(TimePoint time);
// Parses RFC 3339 (fractional seconds accepted); nullopt when malformed.
std::optional<TimePoint> ParseRFC3339(std::string_view text);

}  // namespace zelvo::utils
