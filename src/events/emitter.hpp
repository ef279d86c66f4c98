// Listeners of events. An operation reports through an Emitter and does not
// know who listens: a terminal renderer, the studio bridge's hub, or nobody.
#pragma once

#include <functional>
#include <utility>

#include "events/event.hpp"

namespace zelvo::events {

// Emitting never fails and never reports back to the emitting operation.
class Emitter {
 public:
  virtual ~Emitter() = default;
  virtual void Emit(const Event& event) = 0;
};

// Adapts a plain function; an EmitterFunc without a function ignores events.
class EmitterFunc final : public Emitter {
 public:
  using Function = std::function<void(const Event&)>;

  EmitterFunc() = default;
  explicit EmitterFunc(Function function) : function_(std::move(function)) {}

  void Emit(const Event& event) override {
    if (function_) function_(event);
  }

 private:
  Function function_;
};

// The emitter to use when a caller gave none, so that operations never test
// for a missing listener: `Emitter& events = OrNop(emitter);`.
Emitter& NopEmitter();
inline Emitter& OrNop(Emitter* emitter) { return emitter != nullptr ? *emitter : NopEmitter(); }

}  // namespace zelvo::events
