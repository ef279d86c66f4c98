/*
 * Converts between time points and fixed-width text, whole seconds only. The local forms first
 * pass through ToLocal, which breaks the instant down in the process's time zone and keeps the
 * offset from UTC beside the fields; FormatRFC3339UTC uses gmtime_r instead and needs no offset.
 * The parser goes the other way, reading the fields as if they were UTC and then taking the
 * written offset away.
 */
#include "utils/time_format.hpp"

#include <ctime>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

namespace zelvo::utils {
namespace {

struct LocalTime {
  std::tm fields{};
  long offset_seconds = 0;
};

LocalTime ToLocal(TimePoint time) {
  std::time_t seconds = Clock::to_time_t(time);
  LocalTime local;
  localtime_r(&seconds, &local.fields);
  local.offset_seconds = local.fields.tm_gmtoff;
  return local;
}

std::string FormatOffset(long offset_seconds) {
  // The sign is taken before labs so that neither the quotient nor the remainder can turn
  // negative: -10800 gives 180 minutes and "-03:00".
  if (offset_seconds == 0) return "Z";
  char sign = offset_seconds < 0 ? '-' : '+';
  long minutes = std::labs(offset_seconds) / 60;
  return fmt::format("{}{:02}:{:02}", sign, minutes / 60, minutes % 60);
}

// The pattern receives six values, from year down to second. It is a run-time string, so a pattern
// that does not fit them throws when used instead of failing to compile.
std::string FormatFields(const std::tm& t, const char* pattern) {
  return fmt::format(fmt::runtime(pattern), t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                     t.tm_min, t.tm_sec);
}

}  // namespace

std::string FormatRFC3339(TimePoint time) {
  LocalTime local = ToLocal(time);
  return FormatFields(local.fields, "{:04}-{:02}-{:02}T{:02}:{:02}:{:02}") + FormatOffset(local.offset_seconds);
}

std::string FormatRFC3339UTC(TimePoint time) {
  std::time_t seconds = Clock::to_time_t(time);
  std::tm fields{};
  gmtime_r(&seconds, &fields);
  return FormatFields(fields, "{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z");
}

std::string FormatFolderStamp(TimePoint time) {
  return FormatFields(ToLocal(time).fields, "{:04}-{:02}-{:02}-{:02}-{:02}-{:02}");
}

std::string FormatSessionID(TimePoint time) {
  return FormatFields(ToLocal(time).fields, "{:04}{:02}{:02}-{:02}{:02}{:02}");
}

std::string FormatDate(TimePoint time) {
  // Binding the reference to a member of the temporary keeps the whole LocalTime alive until the
  // function ends.
  const std::tm& t = ToLocal(time).fields;
  return fmt::format("{:04}-{:02}-{:02}", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}

std::optional<TimePoint> ParseRFC3339(std::string_view text) {
  std::string copy(text);
  int year, month, day, hour, minute, second, consumed = 0;
  // %n stores how many characters were read and is not counted among the six results. Asking for
  // 19 turns away unpadded fields such as "2006-1-02T15:04:05".
  if (std::sscanf(copy.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute, &second,
                  &consumed) != 6 || consumed != 19) {
    return std::nullopt;
  }
  std::size_t at = 19;
  // The fraction is stepped over and its value dropped, so "05.9" reads as second 5.
  if (at < copy.size() && copy[at] == '.') {
    ++at;
    while (at < copy.size() && copy[at] >= '0' && copy[at] <= '9') ++at;
  }
  long offset = 0;
  if (at < copy.size() && (copy[at] == 'Z' || copy[at] == 'z')) {
    ++at;
  } else if (at + 6 == copy.size() && (copy[at] == '+' || copy[at] == '-') && copy[at + 3] == ':') {
    // The offset must be exactly the last six characters, which keeps both substrings inside the
    // text. "-03:00" gives (3 * 60 + 0) * 60 * -1 = -10800.
    int hours = std::atoi(copy.substr(at + 1, 2).c_str());
    int minutes = std::atoi(copy.substr(at + 4, 2).c_str());
    offset = (hours * 60L + minutes) * 60L * (copy[at] == '-' ? -1 : 1);
    at += 6;
  } else {
    return std::nullopt;
  }
  if (at != copy.size()) return std::nullopt;
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  std::time_t utc = timegm(&fields);
  // Local time is UTC plus the offset, so the offset is subtracted: 15:04:05 with -10800 becomes
  // 18:04:05 UTC.
  return Clock::from_time_t(utc - offset);
}

}  // namespace zelvo::utils
