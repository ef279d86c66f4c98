// How a managed write treats a path that already exists.
#pragma once

#include <string>
#include <utility>

namespace zelvo::write {

// A text value: "replace", "preserve", "rename", "merge" or "append". A
// resolver may answer any text; the write session treats unknown values as
// its documented fallback for each situation.
class WriteStrategy {
 public:
  WriteStrategy() = default;
  WriteStrategy(std::string value) : value_(std::move(value)) {}  // NOLINT: a plain text value
  WriteStrategy(const char* value) : value_(value) {}              // NOLINT: a plain text value

  const std::string& String() const { return value_; }
  bool Empty() const { return value_.empty(); }
  bool operator==(const WriteStrategy&) const = default;

 private:
  std::string value_;
};

inline const WriteStrategy StrategyReplace{"replace"};
inline const WriteStrategy StrategyPreserve{"preserve"};
inline const WriteStrategy StrategyRename{"rename"};
inline const WriteStrategy StrategyMerge{"merge"};
inline const WriteStrategy StrategyAppend{"append"};

}  // namespace zelvo::write
