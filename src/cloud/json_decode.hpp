// Reading the service's JSON answers into records: an absent member or a
// JSON null is the empty value (a null list is an empty list), members the
// record does not know are ignored, and a member of the wrong type is an
// error that names it.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "utils/error.hpp"
#include "utils/json.hpp"

namespace zelvo::cloud {

// Thrown while decoding and turned into an Error by DecodeAnswer; it never
// leaves the package.
class DecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "texto", "número inteiro", ... for messages.
std::string JSONTypeName(const utils::Json& value);
[[noreturn]] void ThrowWrongType(std::string_view what, std::string_view expected, const utils::Json& value);

// Reads the members of one JSON object into a record's fields.
//
// A text holding NUL (written "\u0000" in JSON) is refused, whatever the
// record: decoded texts become paths, command arguments and stored values,
// where the system would cut them at the NUL and act on another value than
// the one checked.
class FieldReader {
 public:
  // `record` names the record in errors; `value` must be an object or null.
  // Texts longer than `max_text_bytes` are refused (0: no cap).
  FieldReader(const utils::Json& value, std::string record, std::size_t max_text_bytes = 0);

  // `max_bytes`, when not 0, replaces the reader's cap for this member.
  void Text(const char* key, std::string& out, std::size_t max_bytes = 0) const;
  // A file's content: Text without the NUL rule, as it is kept byte for
  // byte and never becomes a path, an argument or a setting.
  void Content(const char* key, std::string& out, std::size_t max_bytes = 0) const;
  void Integer(const char* key, long long& out) const;
  void Boolean(const char* key, bool& out) const;
  // Whether the member is there and not null.
  bool Has(const char* key) const { return Member(key) != nullptr; }
  // A text or null; `present` tells them apart.
  void NullableText(const char* key, std::string& out, bool& present, std::size_t max_bytes = 0) const;
  template <class T>
  void Record(const char* key, T& out) const {
    if (const utils::Json* member = Member(key)) DecodeValue(*member, out);
  }
  template <class T>
  void List(const char* key, std::vector<T>& out) const {
    if (const utils::Json* member = Member(key)) DecodeValue(*member, out);
  }

 private:
  // The member, or nullptr when absent or null.
  const utils::Json* Member(const char* key) const;
  std::string Name(const char* key) const { return record_ + "." + key; }
  // The member's text after the NUL and size rules.
  std::string CheckedText(const char* key, const utils::Json& member, std::size_t max_bytes,
                          bool allow_nul = false) const;

  const utils::Json* object_;
  std::string record_;
  std::size_t max_text_bytes_ = 0;
};

// A generic object: null is an empty object; anything but an object fails.
void DecodeValue(const utils::Json& value, utils::Json& out);

// A list: null is an empty list; anything but a list fails.
template <class T>
void DecodeValue(const utils::Json& value, std::vector<T>& out) {
  out.clear();
  if (value.is_null()) return;
  if (!value.is_array()) ThrowWrongType("a resposta", "lista", value);
  out.reserve(value.size());
  for (const auto& element : value) {
    T item{};
    DecodeValue(element, item);
    out.push_back(std::move(item));
  }
}

// Parses the first JSON value of an answer body (what follows it is
// ignored) and decodes it into `out`. More than `max_values` JSON values
// (0: the parser's default) or, for a list answer, more than `max_items`
// elements (0: no cap) refuse the answer; `items` names the elements.
template <class T>
Result<void> DecodeAnswer(std::string_view body, T& out, std::size_t max_values = 0, std::size_t max_items = 0,
                          std::string_view items = "itens");

// The parse step alone; an empty body fails with an end-of-input error.
Result<utils::Json> ParseAnswer(std::string_view body, std::size_t max_values = 0);

template <class T>
Result<void> DecodeAnswer(std::string_view body, T& out, std::size_t max_values, std::size_t max_items,
                          std::string_view items) {
  utils::Json value = ZELVO_TRY(ParseAnswer(body, max_values));
  if (max_items != 0 && value.is_array() && value.size() > max_items) {
    return Fail(Errorf("resposta do Zelvo Cloud recusada: mais de {} {}", max_items, items));
  }
  try {
    DecodeValue(value, out);
  } catch (const DecodeError& error) {
    return Fail(Errorf("resposta inválida do Zelvo Cloud: {}", error.what()));
  } catch (const utils::Json::exception& error) {
    return Fail(Errorf("resposta inválida do Zelvo Cloud: {}", error.what()));
  }
  return {};
}

}  // namespace zelvo::cloud
