#include "utils/json.hpp"

#include <algorithm>
#include <cctype>
#include <map>

#include <fmt/format.h>

namespace zelvo::utils {
namespace {

template <class J>
std::string Dump(const J& value, int indent) {
  return value.dump(indent, ' ', false, nlohmann::detail::error_handler_t::replace);
}

// Line and column (both from 1) of the byte at `offset`.
std::pair<std::size_t, std::size_t> LineAndColumn(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  const std::string_view before = text.substr(0, offset);
  const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t line_start = before.rfind('\n');
  const std::size_t column = line_start == std::string_view::npos ? offset + 1 : offset - line_start;
  return {line, column};
}

Error ParseFailure(std::string_view text, std::size_t offset, std::string_view reason) {
  const auto [line, column] = LineAndColumn(text, offset);
  return Errorf("linha {}, coluna {}: {}", line, column, reason);
}

// The offset of the first bracket that opens a level deeper than the limit,
// outside strings; npos when the text stays within it.
std::size_t TooDeepAt(std::string_view text) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJSONDepth) return i;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::string_view::npos;
}

// A short, printable excerpt of what the parser read last (the library
// writes control characters in it as "<U+000A>").
std::string Excerpt(std::string_view read) {
  std::string spaced(read);
  for (std::size_t at = spaced.find("<U+"); at != std::string::npos; at = spaced.find("<U+", at)) {
    spaced.replace(at, std::min<std::size_t>(8, spaced.size() - at), " ");
  }
  std::string_view token = spaced;
  while (!token.empty() && std::isspace(static_cast<unsigned char>(token.back()))) token.remove_suffix(1);
  while (!token.empty() && std::isspace(static_cast<unsigned char>(token.front()))) token.remove_prefix(1);
  if (token.size() > 24) token = token.substr(token.size() - 24);
  std::string out;
  for (unsigned char c : token) out += (c < 0x20 || c == 0x7f) ? ' ' : static_cast<char>(c);
  return out;
}

// Builds the value like the library's own parser, but remembers where and
// why parsing stopped instead of throwing.
template <class J>
class RecordingParser : public nlohmann::detail::json_sax_dom_parser<J> {
  using Base = nlohmann::detail::json_sax_dom_parser<J>;

 public:
  // `max_values` 0: no limit on the number of values.
  explicit RecordingParser(J& root, std::size_t max_values = 0) : Base(root, false), max_values_(max_values) {}

  // Each event counts one value; past the limit parsing stops.
  bool null() { return Count() && Base::null(); }
  bool boolean(bool value) { return Count() && Base::boolean(value); }
  bool number_integer(typename J::number_integer_t value) { return Count() && Base::number_integer(value); }
  bool number_unsigned(typename J::number_unsigned_t value) { return Count() && Base::number_unsigned(value); }
  bool number_float(typename J::number_float_t value, const typename J::string_t& text) {
    return Count() && Base::number_float(value, text);
  }
  bool string(typename J::string_t& value) { return Count() && Base::string(value); }
  bool binary(typename J::binary_t& value) { return Count() && Base::binary(value); }
  bool key(typename J::string_t& value) { return Count() && Base::key(value); }
  bool start_object(std::size_t size) { return Count() && Base::start_object(size); }
  bool start_array(std::size_t size) { return Count() && Base::start_array(size); }

  bool parse_error(std::size_t position, const std::string& last_token, const nlohmann::detail::exception& error) {
    position_ = position;
    token_ = last_token;
    error_id_ = error.id;
    return false;
  }

  // The position is where the parser stopped: after a number it points at
  // the number's first character, after anything else at the last
  // character read.
  Error Failure(std::string_view text) const {
    if (too_many_) return Errorf("mais de {} valores no JSON", max_values_);
    if (error_id_ == 406) {
      const std::size_t start = position_ >= token_.size() ? position_ - token_.size() : 0;
      const Error failure = ParseFailure(text, start, fmt::format("número fora do intervalo: {}", Excerpt(token_)));
      return Error(failure.message(), ErrJSONNumberOutOfRange.kind());
    }
    if (position_ > text.size() || token_.empty() || token_ == "<end of input>") {
      return ParseFailure(text, text.size(), "o texto termina antes do fim do JSON");
    }
    const std::size_t offset = position_ == 0 ? 0 : position_ - 1;
    return ParseFailure(text, offset, fmt::format("JSON inválido perto de '{}'", Excerpt(token_)));
  }

 private:
  bool Count() {
    if (max_values_ == 0 || ++values_ <= max_values_) return true;
    too_many_ = true;
    return false;
  }

  std::size_t max_values_ = 0;
  std::size_t values_ = 0;
  bool too_many_ = false;
  std::size_t position_ = 0;
  std::string token_;
  int error_id_ = 0;
};

template <class J>
Result<J> Parse(std::string_view text, bool allow_trailing, std::size_t max_values = 0) {
  if (const std::size_t deep = TooDeepAt(text); deep != std::string_view::npos) {
    return Fail(ParseFailure(text, deep, fmt::format("aninhamento com mais de {} níveis", kMaxJSONDepth)));
  }
  // The library takes a NUL byte for the end of the text, so whatever came
  // after one would be dropped without a word, and lost when the file is
  // written back. No JSON text holds one.
  if (const std::size_t nul = text.find('\0'); !allow_trailing && nul != std::string_view::npos) {
    return Fail(ParseFailure(text, nul, "byte nulo no JSON"));
  }
  J value;
  RecordingParser<J> parser(value, max_values);
  try {
    if (!J::sax_parse(text, &parser, J::input_format_t::json, !allow_trailing)) return Fail(parser.Failure(text));
  } catch (const nlohmann::json::exception& error) {
    // Not expected with exceptions off in the parser, but nothing the
    // library throws may leave this function.
    return Fail(Errorf("JSON inválido: {}", error.what()));
  }
  return value;
}

}  // namespace

std::string DumpJSON(const Json& value, int indent) { return Dump(value, indent); }
std::string DumpJSON(const OrderedJson& value, int indent) { return Dump(value, indent); }
std::string DumpJSONFile(const Json& value) { return Dump(value, 2) + "\n"; }
std::string DumpJSONFile(const OrderedJson& value) { return Dump(value, 2) + "\n"; }

Result<Json> ParseJSON(std::string_view text, bool allow_trailing) { return Parse<Json>(text, allow_trailing); }
Result<OrderedJson> ParseOrderedJSON(std::string_view text) { return Parse<OrderedJson>(text, false); }
Result<Json> ParseJSONWithin(std::string_view text, std::size_t max_values, bool allow_trailing) {
  return Parse<Json>(text, allow_trailing, max_values);
}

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
