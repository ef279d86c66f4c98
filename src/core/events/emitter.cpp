/*
 * Hands out one process-wide emitter wrapped around an empty function.
 */
#include "core/events/emitter.hpp"

namespace zelvo::core {

Emitter& NopEmitter() {
  static EmitterFunc nothing;
  return nothing;
}

}  // namespace zelvo::core
