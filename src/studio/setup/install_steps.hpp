// The events of the studio install run that are its own: the diagnosis
// before the run and the accepted install plans.
#pragma once

#include <string>

#include "events/emitter.hpp"
#include "installer/installer.hpp"

namespace zelvo::studio::setup {

void EmitDiagnostic(events::Emitter& events, const std::string& target, const std::string& label, bool found);
void EmitMCPDiagnostic(events::Emitter& events, const std::string& target, const std::string& label, bool configured);

// Accepts every plan and reports its method and commands as events.
installer::Confirmer StudioConfirmer(events::Emitter& events);

}  // namespace zelvo::studio::setup
