/*
 * Chooses the writer, builds the plan and runs it; on success the caller gets whatever the steps
 * left in the outcome.
 */
#include "provision/provision.hpp"

#include "provision/plan.hpp"
#include "write/plain_writer.hpp"

namespace zelvo::provision {

Result<Outcome> Run(const ContextPtr& context, const Request& request, const installer::Installer& tools,
                    events::Emitter* emitter) {
  // Declared ahead of the plan because its steps hold references to both until RunSteps returns.
  Outcome outcome;
  write::PlainWriter plain;
  write::Writer& writer = request.session ? static_cast<write::Writer&>(*request.session) : plain;
  ZELVO_TRY(RunSteps(Plan(context, request, writer, tools, outcome), events::OrNop(emitter)));
  return outcome;
}

}  // namespace zelvo::provision
