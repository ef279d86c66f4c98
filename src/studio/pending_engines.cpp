// Stand-ins until the workspace and bootstrap engines are part of the build.
#include "studio/pending_engines.hpp"

#include "studio/request_records.hpp"

namespace zelvo::studio {

struct BootstrapStart {
  utils::Json body;
};

Result<void> bindWorkspaceFolder(const std::string&, const std::string&, const std::string&) {
  return Fail("vínculo de pasta de Workspace ainda não disponível");
}

Result<SyncOutcome> syncWorkspaceVault(const ContextPtr&, const std::string&, const std::string&, bool) {
  return Fail("sincronização de Workspace ainda não disponível");
}

Result<std::shared_ptr<BootstrapStart>> decodeBootstrapRequest(const std::string& body) {
  auto object = ZELVO_TRY(ParseBodyObject(body));
  return std::make_shared<BootstrapStart>(BootstrapStart{std::move(object)});
}

Result<void> runBootstrap(const ContextPtr&, const std::string&, const config::Setup&, const BootstrapStart&,
                          core::Emitter&) {
  return Fail("bootstrap ainda não disponível");
}

Result<utils::OrderedJson> bootstrapHistory(const std::string&) { return utils::OrderedJson::array(); }

}  // namespace zelvo::studio

#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include "utils/files.hpp"

extern char** environ;

namespace zelvo::studio {

Result<void> startDetachedProgram(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int failed = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (failed != 0) return Fail(Errorf("exec: \"{}\": {}", program, utils::SystemReason(failed)));
  std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
  return {};
}

}  // namespace zelvo::studio
