// The ordered steps of one install-and-configure run.
#pragma once

#include <vector>

#include "installer/installer.hpp"
#include "provision/request.hpp"
#include "provision/step.hpp"
#include "utils/context.hpp"
#include "write/writer.hpp"

namespace zelvo::provision {

// The steps for the request, in this order (the installs move as
// request.installs.order says):
//   vault, Node.js, Claude Code, Codex CLI, Obsidian, MCP, save, validation.
// When the installs are grouped, Obsidian's registration follows the vault,
// since it needs nothing but the vault. Every file is written through
// `writer`. The steps refer to every argument, which must outlive them;
// validation stores its checks in `outcome`.
std::vector<Step> Plan(const ContextPtr& context, const Request& request, write::Writer& writer,
                       const installer::Installer& tools, Outcome& outcome);

}  // namespace zelvo::provision
