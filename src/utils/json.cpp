#include "utils/json.hpp"

#include <map>

namespace zelvo::utils {
namespace {

template <class J>
std::string Dump(const J& value, int indent) {
  return value.dump(indent, ' ', false, nlohmann::detail::error_handler_t::replace);
}

template <class J>
Result<J> Parse(std::string_view text) {
  try {
    return J::parse(text);
  } catch (const nlohmann::json::parse_error& error) {
    return Fail(error.what());
  }
}

}  // namespace

std::string DumpJSON(const Json& value, int indent) { return Dump(value, indent); }
std::string DumpJSON(const OrderedJson& value, int indent) { return Dump(value, indent); }
std::string DumpJSONFile(const Json& value) { return Dump(value, 2) + "\n"; }
std::string DumpJSONFile(const OrderedJson& value) { return Dump(value, 2) + "\n"; }

Result<Json> ParseJSON(std::string_view text) { return Parse<Json>(text); }
Result<OrderedJson> ParseOrderedJSON(std::string_view text) { return Parse<OrderedJson>(text); }

std::string FormatValue(const Json& value) {
  switch (value.type()) {
    case Json::value_t::string:
      return value.get<std::string>();
    case Json::value_t::null:
      return "<nil>";
    case Json::value_t::object: {
      std::map<std::string, const Json*> sorted;
      for (const auto& [key, member] : value.items()) sorted[key] = &member;
      std::string out = "map[";
      bool first = true;
      for (const auto& [key, member] : sorted) {
        if (!first) out += ' ';
        first = false;
        out += key + ":" + FormatValue(*member);
      }
      return out + "]";
    }
    case Json::value_t::array: {
      std::string out = "[";
      for (std::size_t i = 0; i < value.size(); ++i) {
        if (i > 0) out += ' ';
        out += FormatValue(value[i]);
      }
      return out + "]";
    }
    default:
      return DumpJSON(value);
  }
}

}  // namespace zelvo::utils
