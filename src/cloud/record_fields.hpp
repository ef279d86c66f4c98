// The JSON members of a record, listed once: key, member and when it is
// written. EncodeRecord writes the members in the order of the list;
// DecodeRecord reads them with FieldReader, so absent members and nulls stay
// empty and a member of the wrong type is an error that names it.
//
//   constexpr auto kUserFields = std::tuple{Always("id", &User::ID), OmitEmpty("name", &User::Name)};
//   json = EncodeRecord(user, kUserFields);
//   DecodeRecord(value, "user", user, kUserFields);
//
// Members may be texts, integers (long long), records with to_json and
// DecodeValue, lists of those, std::optional of a record (absent or null
// when empty) and std::optional<std::string> (a text or null). Records that
// are only written may hold anything nlohmann::json can write.
#pragma once

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "cloud/json_decode.hpp"
#include "utils/json.hpp"

namespace zelvo::cloud {

enum class Presence {
  kAlways,         // written whatever the value
  kOmitEmpty,      // left out when empty, zero or absent
  kNullWhenEmpty,  // written as null when empty
};

template <Presence kPresence, class Record, class Member>
struct Field {
  const char* key;
  Member Record::*member;
};

template <class Record, class Member>
constexpr Field<Presence::kAlways, Record, Member> Always(const char* key, Member Record::*member) {
  return {key, member};
}
template <class Record, class Member>
constexpr Field<Presence::kOmitEmpty, Record, Member> OmitEmpty(const char* key, Member Record::*member) {
  return {key, member};
}
template <class Record, class Member>
constexpr Field<Presence::kNullWhenEmpty, Record, Member> NullWhenEmpty(const char* key, Member Record::*member) {
  return {key, member};
}

namespace record_fields {

inline bool IsEmpty(long long value) { return value == 0; }
template <class T>
bool IsEmpty(const std::optional<T>& value) {
  return !value;
}
template <class T>
  requires requires(const T& value) { value.empty(); }
bool IsEmpty(const T& value) {
  return value.empty();
}

template <class T>
utils::OrderedJson Encode(const T& value) {
  return utils::OrderedJson(value);
}
template <class T>
utils::OrderedJson Encode(const std::optional<T>& value) {
  return value ? Encode(*value) : utils::OrderedJson();
}
template <class T>
utils::OrderedJson Encode(const std::vector<T>& items) {
  utils::OrderedJson list = utils::OrderedJson::array();
  for (const auto& item : items) list.push_back(Encode(item));
  return list;
}

inline void Read(const FieldReader& reader, const char* key, std::string& out) { reader.Text(key, out); }
inline void Read(const FieldReader& reader, const char* key, long long& out) { reader.Integer(key, out); }
inline void Read(const FieldReader& reader, const char* key, std::optional<std::string>& out) {
  std::string text;
  bool present = false;
  reader.NullableText(key, text, present);
  if (present) out = std::move(text);
}
template <class T>
void Read(const FieldReader& reader, const char* key, std::vector<T>& out) {
  reader.List(key, out);
}
template <class T>
void Read(const FieldReader& reader, const char* key, std::optional<T>& out) {
  if (!reader.Has(key)) return;
  out.emplace();
  reader.Record(key, *out);
}
template <class T>
void Read(const FieldReader& reader, const char* key, T& out) {
  reader.Record(key, out);
}

template <class Record, Presence kPresence, class Owner, class Member>
void Write(utils::OrderedJson& json, const Record& record, const Field<kPresence, Owner, Member>& field) {
  const Member& value = record.*field.member;
  if constexpr (kPresence == Presence::kOmitEmpty) {
    if (IsEmpty(value)) return;
  } else if constexpr (kPresence == Presence::kNullWhenEmpty) {
    if (IsEmpty(value)) {
      json[field.key] = nullptr;
      return;
    }
  }
  json[field.key] = Encode(value);
}

}  // namespace record_fields

// The record as a JSON object with the members of `fields`, in their order.
template <class Record, class... Fields>
utils::OrderedJson EncodeRecord(const Record& record, const std::tuple<Fields...>& fields) {
  utils::OrderedJson json = utils::OrderedJson::object();
  std::apply([&](const auto&... field) { (record_fields::Write(json, record, field), ...); }, fields);
  return json;
}

// Reads the members of `fields` from `value` (an object or null) into the
// record; `name` names the record in errors.
template <class Record, class... Fields>
void DecodeRecord(const utils::Json& value, const std::string& name, Record& record,
                  const std::tuple<Fields...>& fields) {
  FieldReader reader(value, name);
  std::apply([&](const auto&... field) { (record_fields::Read(reader, field.key, record.*field.member), ...); },
             fields);
}

}  // namespace zelvo::cloud
