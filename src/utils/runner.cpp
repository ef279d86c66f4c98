#include "utils/runner.hpp"

#include <memory>
#include <mutex>

#include "utils/command_lookup.hpp"
#include "utils/process.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::utils {
namespace {

std::string ProgramFor(const std::string& name) {
  if (name.starts_with('/')) return name;
  return ResolveCommand(name).value_or(name);
}

// Relays the pieces of one stream to a writer. The two streams run on two
// threads and may share a writer, so writes go through one lock.
OutputHandling RelayTo(std::ostream* writer, const std::shared_ptr<std::mutex>& lock) {
  OutputHandling handling;
  if (writer == nullptr) return handling;
  handling.on_data = [writer, lock](std::string_view data) {
    std::lock_guard guard(*lock);
    writer->write(data.data(), static_cast<std::streamsize>(data.size()));
    writer->flush();
  };
  return handling;
}

}  // namespace

Runner NewRunner(std::ostream* out, std::ostream* err) { return Runner{out, err}; }

Result<void> Runner::Run(const ContextPtr& context, const std::string& name,
                         const std::vector<std::string>& args) const {
  auto lock = std::make_shared<std::mutex>();
  ProcessSpec spec;
  spec.program = ProgramFor(name);
  spec.args = args;
  spec.context = context;
  spec.out = RelayTo(Stdout, lock);
  spec.err = RelayTo(Stderr, lock);
  return RunProcess(spec).status;
}

namespace {

RunOutputResult Captured(ProcessSpec spec) {
  spec.out.capture = true;
  spec.err.capture = true;
  ProcessResult ran = RunProcess(spec);

  RunOutputResult result{std::string(TrimSpace(ran.stdout_text)), ran.status};
  std::string_view stderr_text = TrimSpace(ran.stderr_text);
  if (!result.status && !stderr_text.empty()) {
    result.status = Fail(Wrap(result.status.error(), "%w: " + std::string(stderr_text)));
  }
  return result;
}

}  // namespace

RunOutputResult RunOutput(const ContextPtr& context, const std::string& name, const std::vector<std::string>& args,
                          std::chrono::milliseconds time_limit) {
  ProcessSpec spec;
  spec.program = ProgramFor(name);
  spec.args = args;
  spec.context = context;
  spec.time_limit = time_limit;
  return Captured(std::move(spec));
}

RunOutputResult RunVersionProbe(const ContextPtr& context, const std::string& name,
                                const std::vector<std::string>& args) {
  ProcessSpec spec;
  spec.program = ProgramFor(name);
  spec.args = args;
  spec.context = context;
  spec.time_limit = kVersionProbeLimit;
  // Its own group, so that a script that started a hung child of its own
  // is ended with it.
  spec.group = ProcessGroup::kOwn;
  return Captured(std::move(spec));
}

}  // namespace zelvo::utils
