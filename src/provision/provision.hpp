// The one install-and-configure sequence behind `zelvo init`, `zelvo repair`
// and the desktop app's run: vault, Node.js, runtimes, Obsidian, MCP, save
// and validation, reported step by step through an emitter. The listeners
// decide what the user sees: the init screen, repair's lines, the studio's
// event stream.
#pragma once

#include "events/emitter.hpp"
#include "installer/installer.hpp"
#include "provision/request.hpp"
#include "utils/context.hpp"
#include "utils/error.hpp"

namespace zelvo::provision {

// Stops at the first failure, reported by the failing step and returned;
// nothing already done is undone. The context (the command's cancellation
// root) bounds every install and check. Every file is written through the
// request's session, or the plain writer when it has none. A null emitter
// drops every event.
Result<Outcome> Run(const ContextPtr& context, const Request& request, const installer::Installer& tools,
                    events::Emitter* emitter);

}  // namespace zelvo::provision
