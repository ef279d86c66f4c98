/*
 * A default-built EmitterFunc holds no function, so the one instance here, created on first use,
 * drops every event it receives.
 */
#include "events/emitter.hpp"

namespace zelvo::events {

Emitter& NopEmitter() {
  static EmitterFunc nothing;
  return nothing;
}

}  // namespace zelvo::events
