// Writing records as JSON objects in field order, leaving out the optional
// members that are empty or zero.
#pragma once

#include <string>

#include "utils/json.hpp"

namespace zelvo::cloud {

class RecordWriter {
 public:
  RecordWriter& Always(const char* key, const utils::OrderedJson& value) {
    json_[key] = value;
    return *this;
  }
  RecordWriter& Optional(const char* key, const std::string& value) {
    if (!value.empty()) json_[key] = value;
    return *this;
  }
  RecordWriter& Optional(const char* key, long long value) {
    if (value != 0) json_[key] = value;
    return *this;
  }
  utils::OrderedJson Done() { return std::move(json_); }

 private:
  utils::OrderedJson json_ = utils::OrderedJson::object();
};

}  // namespace zelvo::cloud
