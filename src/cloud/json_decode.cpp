/*
 * Parses an answer's text and checks the type and limits of each member before it reaches a
 * record. ParseAnswer refuses a blank body and parses the rest; FieldReader then finds members
 * through Member and copies them out. A member that is absent or null leaves the target untouched,
 * so records must start from their empty values. Violations are thrown as DecodeError, which lets
 * the readers go without error returns until DecodeAnswer catches it.
 */
#include "cloud/json_decode.hpp"

#include <fmt/format.h>

namespace zelvo::cloud {

std::string JSONTypeName(const utils::Json& value) {
  switch (value.type()) {
    case utils::Json::value_t::null: return "null";
    case utils::Json::value_t::boolean: return "booleano";
    case utils::Json::value_t::string: return "texto";
    case utils::Json::value_t::array: return "lista";
    case utils::Json::value_t::object: return "objeto";
    case utils::Json::value_t::number_float: return "número decimal";
    // Signed and unsigned integers are separate types in the parser, but one and the same to
    // whoever reads the message.
    default: return "número inteiro";
  }
}

void ThrowWrongType(std::string_view what, std::string_view expected, const utils::Json& value) {
  throw DecodeError(fmt::format("{} deveria ser {}, mas é {}", what, expected, JSONTypeName(value)));
}

// Only a pointer to `value` is kept, so the JSON must outlive the reader. With a null value,
// Member finds nothing and the whole record stays as it was.
FieldReader::FieldReader(const utils::Json& value, std::string record, std::size_t max_text_bytes)
    : object_(&value), record_(std::move(record)), max_text_bytes_(max_text_bytes) {
  if (!value.is_null() && !value.is_object()) ThrowWrongType(record_, "objeto", value);
}

const utils::Json* FieldReader::Member(const char* key) const {
  if (!object_->is_object()) return nullptr;
  auto found = object_->find(key);
  if (found == object_->end() || found->is_null()) return nullptr;
  return &*found;
}

std::string FieldReader::CheckedText(const char* key, const utils::Json& member, std::size_t max_bytes,
                                     bool allow_nul) const {
  if (!member.is_string()) ThrowWrongType(fmt::format("campo {}", Name(key)), "texto", member);
  const auto& text = member.get_ref<const std::string&>();
  if (!allow_nul && text.find('\0') != std::string::npos) {
    throw DecodeError(fmt::format("campo {} contém um caractere nulo", Name(key)));
  }
  // The member's own cap wins even when it is the larger one: with 4096 for the reader and 65536
  // here, 65536 bytes still pass and one more fails, reported as 64 KiB. Bytes are counted, not
  // characters.
  const std::size_t cap = max_bytes != 0 ? max_bytes : max_text_bytes_;
  if (cap != 0 && text.size() > cap) {
    throw DecodeError(fmt::format("campo {} passa do limite de {} KiB", Name(key), cap >> 10));
  }
  return text;
}

void FieldReader::Text(const char* key, std::string& out, std::size_t max_bytes) const {
  const utils::Json* member = Member(key);
  if (member == nullptr) return;
  out = CheckedText(key, *member, max_bytes);
}

void FieldReader::Content(const char* key, std::string& out, std::size_t max_bytes) const {
  const utils::Json* member = Member(key);
  if (member == nullptr) return;
  out = CheckedText(key, *member, max_bytes, true);
}

void FieldReader::Integer(const char* key, long long& out) const {
  const utils::Json* member = Member(key);
  if (member == nullptr) return;
  if (member->is_number_integer()) {
    // The parser stores non-negative integers as unsigned, so a plain 5 comes through here too.
    // 9223372036854775808 is one above the largest long long and would turn negative in the
    // conversion below.
    if (member->is_number_unsigned() && member->get<unsigned long long>() > 0x7fffffffffffffffULL) {
      throw DecodeError(fmt::format("campo {} fora do intervalo de um número inteiro", Name(key)));
    }
    out = member->get<long long>();
    return;
  }
  // Decimal numbers end here as well, even whole ones: 1.0 is a float to the parser.
  ThrowWrongType(fmt::format("campo {}", Name(key)), "número inteiro", *member);
}

void FieldReader::Boolean(const char* key, bool& out) const {
  const utils::Json* member = Member(key);
  if (member == nullptr) return;
  if (!member->is_boolean()) ThrowWrongType(fmt::format("campo {}", Name(key)), "booleano", *member);
  out = member->get<bool>();
}

void FieldReader::NullableText(const char* key, std::string& out, bool& present, std::size_t max_bytes) const {
  const utils::Json* member = Member(key);
  present = member != nullptr;
  if (member == nullptr) return;
  out = CheckedText(key, *member, max_bytes);
}

void DecodeValue(const utils::Json& value, utils::Json& out) {
  if (value.is_null()) {
    // Callers can look up members in the result without testing for null first.
    out = utils::Json::object();
    return;
  }
  if (!value.is_object()) ThrowWrongType("a resposta", "objeto", value);
  out = value;
}

Result<utils::Json> ParseAnswer(std::string_view body, std::size_t max_values) {
  // These four characters are JSON's whitespace; a body of nothing else gets a message of its own
  // instead of a syntax error.
  if (body.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    return Fail("resposta vazia do Zelvo Cloud: fim inesperado dos dados JSON");
  }
  auto value = max_values == 0 ? utils::ParseJSON(body, true) : utils::ParseJSONWithin(body, max_values, true);
  if (!value) return Fail(Wrap(value.error(), "resposta do Zelvo Cloud não é JSON válido: %w"));
  return value;
}

}  // namespace zelvo::cloud
