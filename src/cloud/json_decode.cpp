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
    default: return "número inteiro";
  }
}

void ThrowWrongType(std::string_view what, std::string_view expected, const utils::Json& value) {
  throw DecodeError(fmt::format("{} deveria ser {}, mas é {}", what, expected, JSONTypeName(value)));
}

FieldReader::FieldReader(const utils::Json& value, std::string record) : object_(&value), record_(std::move(record)) {
  if (!value.is_null() && !value.is_object()) ThrowWrongType(record_, "objeto", value);
}

const utils::Json* FieldReader::Member(const char* key) const {
  if (!object_->is_object()) return nullptr;
  auto found = object_->find(key);
  if (found == object_->end() || found->is_null()) return nullptr;
  return &*found;
}

void FieldReader::Text(const char* key, std::string& out) const {
  const utils::Json* member = Member(key);
  if (member == nullptr) return;
  if (!member->is_string()) ThrowWrongType(fmt::format("campo {}", Name(key)), "texto", *member);
  out = member->get<std::string>();
}

void FieldReader::Integer(const char* key, long long& out) const {
  const utils::Json* member = Member(key);
  if (member == nullptr) return;
  if (member->is_number_integer()) {
    if (member->is_number_unsigned() && member->get<unsigned long long>() > 0x7fffffffffffffffULL) {
      throw DecodeError(fmt::format("campo {} fora do intervalo de um número inteiro", Name(key)));
    }
    out = member->get<long long>();
    return;
  }
  ThrowWrongType(fmt::format("campo {}", Name(key)), "número inteiro", *member);
}

void FieldReader::Boolean(const char* key, bool& out) const {
  const utils::Json* member = Member(key);
  if (member == nullptr) return;
  if (!member->is_boolean()) ThrowWrongType(fmt::format("campo {}", Name(key)), "booleano", *member);
  out = member->get<bool>();
}

void FieldReader::NullableText(const char* key, std::string& out, bool& present) const {
  const utils::Json* member = Member(key);
  present = member != nullptr;
  if (member == nullptr) return;
  if (!member->is_string()) ThrowWrongType(fmt::format("campo {}", Name(key)), "texto", *member);
  out = member->get<std::string>();
}

void DecodeValue(const utils::Json& value, utils::Json& out) {
  if (value.is_null()) {
    out = utils::Json::object();
    return;
  }
  if (!value.is_object()) ThrowWrongType("a resposta", "objeto", value);
  out = value;
}

Result<utils::Json> ParseAnswer(std::string_view body) {
  if (body.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    return Fail("resposta vazia do Zelvo Cloud: fim inesperado dos dados JSON");
  }
  auto value = utils::ParseJSON(body, true);
  if (!value) return Fail(Wrap(value.error(), "resposta do Zelvo Cloud não é JSON válido: %w"));
  return value;
}

}  // namespace zelvo::cloud
