// Stand-ins until the workspace and bootstrap engines are part of the build.
#include "studio/pending_engines.hpp"

#include "studio/request_records.hpp"
#include "utils/process.hpp"
#include "workspace/bind.hpp"

namespace zelvo::studio {

struct BootstrapStart {
  utils::Json body;
};

Result<void> bindWorkspaceFolder(const std::string& folder, const std::string& workspace_id,
                                 const std::string& workspace_name) {
  return workspace::Bind(folder, workspace_id, workspace_name);
}

// Fails on each call without looking at its arguments, so a caller must be ready for the error
// branch even on a dry run.
Result<SyncOutcome> syncWorkspaceVault(const ContextPtr&, const std::string&, const std::string&, bool) {
  return Fail("sincronização de Workspace ainda não disponível");
}

// ParseBodyObject's error is passed on unchanged. The keys inside the object are neither checked
// nor decoded, so `{}` already makes a valid start.
Result<std::shared_ptr<BootstrapStart>> decodeBootstrapRequest(const std::string& body) {
  auto object = ZELVO_TRY(ParseBodyObject(body));
  return std::make_shared<BootstrapStart>(BootstrapStart{std::move(object)});
}

Result<void> runBootstrap(const ContextPtr&, const std::string&, const config::Setup&, const BootstrapStart&,
                          core::Emitter&) {
  return Fail("bootstrap ainda não disponível");
}

// An empty list rather than an error, so a reader of the history sees no runs.
Result<utils::OrderedJson> bootstrapHistory(const std::string&) { return utils::OrderedJson::array(); }

}  // namespace zelvo::studio

namespace zelvo::studio {

Result<void> startDetachedProgram(const std::string& program, const std::vector<std::string>& args) {
  utils::ProcessSpec spec;
  spec.program = program;
  spec.args = args;
  ZELVO_TRY(utils::StartDetached(spec));
  return {};
}

}  // namespace zelvo::studio
