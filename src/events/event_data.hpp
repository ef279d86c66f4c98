// The optional payload of an event: either a typed record of the operation
// that emitted it, or a plain JSON value (the maps of run parameters and
// summaries). Listeners in the same process can ask for the record type
// they act on; remote listeners get the record's JSON form.
#pragma once

#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "utils/json.hpp"

namespace zelvo::events {

class EventData {
 public:
  // No payload.
  EventData() = default;

  // A record payload. The record converts to JSON through a
  // to_json(utils::OrderedJson&, const T&) found next to its type.
  template <class T>
    requires(!std::is_same_v<std::decay_t<T>, EventData>)
  static EventData Of(T record) {
    EventData data;
    data.holder_ = std::make_shared<const Typed<std::decay_t<T>>>(std::move(record));
    return data;
  }

  // A plain JSON payload (usually an object with text keys).
  static EventData FromJSON(utils::Json value) { return Of(std::move(value)); }

  bool HasValue() const { return holder_ != nullptr; }
  explicit operator bool() const { return HasValue(); }

  // The record when the payload holds a T, else nullptr. A plain JSON
  // payload is reached with As<utils::Json>().
  template <class T>
  const T* As() const {
    if (holder_ == nullptr || holder_->Type() != typeid(T)) return nullptr;
    return &static_cast<const Typed<T>*>(holder_.get())->value;
  }

  // The payload's JSON form (null when there is none). May throw what the
  // record's conversion throws.
  utils::OrderedJson ToJSON() const { return holder_ ? holder_->ToJSON() : utils::OrderedJson(); }

  // The payload read as a text-keyed map: its JSON form when that is an
  // object, otherwise (no payload, a list, a failing conversion) an empty map.
  utils::Json AsMap() const;

 private:
  struct Holder {
    virtual ~Holder() = default;
    virtual const std::type_info& Type() const = 0;
    virtual utils::OrderedJson ToJSON() const = 0;
  };

  template <class T>
  struct Typed final : Holder {
    explicit Typed(T record) : value(std::move(record)) {}
    const std::type_info& Type() const override { return typeid(T); }
    utils::OrderedJson ToJSON() const override { return utils::OrderedJson(value); }
    T value;
  };

  // Shared and immutable, so copying an event never copies the record.
  std::shared_ptr<const Holder> holder_;
};

}  // namespace zelvo::events
