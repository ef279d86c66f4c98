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
  // A text member longer than this is a decoding error; 0: the record's cap.
  std::size_t max_bytes = 0;
  // A file's content, kept byte for byte: it never becomes a path, an
  // argument or a setting, so NUL is allowed in it.
  bool content = false;

  // The same field with a text cap of its own (a long text among short ones).
  constexpr Field Within(std::size_t bytes) const { return {key, member, bytes, content}; }
  constexpr Field AsContent() const { return {key, member, max_bytes, true}; }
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

// `max_bytes` caps texts (0: the reader's own cap) and `content` lets them
// hold NUL; other members ignore both.
inline void Read(const FieldReader& reader, const char* key, std::string& out, std::size_t max_bytes, bool content) {
  if (content) return reader.Content(key, out, max_bytes);
  reader.Text(key, out, max_bytes);
}
inline void Read(const FieldReader& reader, const char* key, long long& out, std::size_t, bool) {
  reader.Integer(key, out);
}
inline void Read(const FieldReader& reader, const char* key, std::optional<std::string>& out, std::size_t max_bytes,
                 bool) {
  std::string text;
  bool present = false;
  reader.NullableText(key, text, present, max_bytes);
  if (present) out = std::move(text);
}
template <class T>
void Read(const FieldReader& reader, const char* key, std::vector<T>& out, std::size_t, bool) {
  reader.List(key, out);
}
template <class T>
void Read(const FieldReader& reader, const char* key, std::optional<T>& out, std::size_t, bool) {
  if (!reader.Has(key)) return;
  out.emplace();
  reader.Record(key, *out);
}
template <class T>
void Read(const FieldReader& reader, const char* key, T& out, std::size_t, bool) {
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
// record; `name` names the record in errors. Texts longer than
// `max_text_bytes` (0: no cap), or than a field's own cap, are errors.
template <class Record, class... Fields>
void DecodeRecord(const utils::Json& value, const std::string& name, Record& record,
                  const std::tuple<Fields...>& fields, std::size_t max_text_bytes = 0) {
  FieldReader reader(value, name, max_text_bytes);
  std::apply(
      [&](const auto&... field) {
        (record_fields::Read(reader, field.key, record.*field.member, field.max_bytes, field.content), ...);
      },
      fields);
}

}  // namespace zelvo::cloud
