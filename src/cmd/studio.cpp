// `studio` starts the desktop app; the hidden `studio-server` runs the local
// bridge the app drives, until it is interrupted or terminated.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <iostream>

#include "cmd/families.hpp"
#include "edges/home_folder.hpp"
#include "studio/caller_check.hpp"
#include "studio/engines.hpp"
#include "studio/server.hpp"
#include "utils/clean_path.hpp"
#include "utils/files.hpp"
#include "utils/json.hpp"
#include "utils/paths.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::cmd {
namespace {

struct StudioServerOptions {
  std::string addr = "127.0.0.1:0";
  bool json = false;
  std::vector<std::string> allow_origins;
};

// How long the bridge's requests and runs get to end once a signal came.
constexpr std::chrono::milliseconds kShutdownLimit{2000};

Result<std::string> ExecutablePath() {
  std::string buffer(4096, '\0');
  ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length < 0) return Fail(Errorf("readlink /proc/self/exe: {}", utils::SystemReason(errno)));
  buffer.resize(static_cast<std::size_t>(length));
  return buffer;
}

bool IsFileLike(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

}  // namespace

Result<std::string> FindStudioExecutable(const edges::ProcessRunner& programs) {
  const std::string executable = ZELVO_TRY(ExecutablePath());
  const std::string here = utils::DirName(executable);
  const std::string above = utils::DirName(here);
  for (const std::string& candidate :
       {utils::JoinPath(here, "zelvo-studio"), utils::JoinPath(above, "zelvo-studio"), std::string("dist/zelvo-studio"),
        std::string("studio/src-tauri/target/release/zelvo-studio")}) {
    if (IsFileLike(candidate)) return utils::AbsolutePath(candidate);
  }
  if (auto found = programs.Find("zelvo-studio")) return *found;
  return Fail(
      "Zelvo Studio não encontrado. Gere o app desktop em `studio/` com Tauri v2 ou instale o ZelvoSetup com `Zelvo "
      "Studio.exe`");
}

Result<std::string> StudioServerProjectDir(const edges::Environment& environment) {
  for (const char* name : {"ZELVO_STUDIO_PROJECT_DIR", "ZELVO_PROJECT_DIR"}) {
    if (std::string value = environment.Trimmed(name); !value.empty()) return utils::AbsolutePath(value);
  }
  if (auto home = edges::HomeFolder(environment); home && !utils::IsBlank(*home)) return *home;
  return utils::AbsolutePath(".");
}

Result<void> RunStudio(const Edges& edges) {
  utils::ProcessSpec spec;
  spec.program = ZELVO_TRY(FindStudioExecutable(*edges.runner));
  if (auto started = edges.runner->StartDetached(spec); !started) {
    return Fail(Wrap(started.error(), "não foi possível abrir o Zelvo Studio: %w"));
  }
  return {};
}

Result<void> RunStudioServer(const Edges& edges, const StudioServerOptions& options) {
  std::vector<std::string> origins;
  for (const std::string& origin : options.allow_origins) origins.push_back(ZELVO_TRY(studio::NamedOrigin(origin)));
  const std::string project_dir = ZELVO_TRY(StudioServerProjectDir(edges.environment));
  // The root context ends on SIGINT or SIGTERM; the runs and the requests
  // follow it, so a run stops its child and a cloud call ends.
  const ContextPtr& context = edges.context;
  auto bridge = studio::New(project_dir, std::move(origins), edges.Engine());
  const std::string url = ZELVO_TRY(bridge->ListenAndServe(context, options.addr));
  if (options.json) {
    edges.out << utils::DumpJSON(utils::Json{{"url", url}}) << std::endl;
  } else {
    edges.out << "Zelvo Studio Core Bridge disponível em " << url << std::endl;
  }
  while (!context->WaitFor(std::chrono::hours(24))) {
  }
  // A run still busy past the limit (a child that ignores its stop) is
  // waited for when the bridge goes; should it outlast the signal's grace
  // period, the signal ends the process.
  bridge->Shutdown(kShutdownLimit);
  return {};
}

void ConfigureStudio(Command& command) { command.SetAction(RunStudio); }

void ConfigureStudioServer(Command& command) {
  auto options = std::make_shared<StudioServerOptions>();
  command.StringFlag("addr", 0, options->addr, "endereço local do bridge do Zelvo Studio");
  command.BoolFlag("json", 0, options->json, "imprimir metadados do bridge em JSON");
  command.StringsFlag("allow-origin", options->allow_origins,
                      "origem de loopback a aceitar além das do app, como o servidor de desenvolvimento "
                      "(http://localhost:1420); pode ser repetida");
  command.SetAction([options](const Edges& edges) { return RunStudioServer(edges, *options); });
}

}  // namespace zelvo::cmd
