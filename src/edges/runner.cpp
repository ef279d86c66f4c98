/*
 * Turns a program name and its arguments into a ProcessSpec, has the ProcessRunner run it and
 * shapes the result. Runner::Run relays both streams to writers and keeps the process's own
 * identity. Captured runs take another path: OutputQuestion builds the spec, VersionQuestion adds
 * a time limit and a process group, and Answered trims the text and extends the error. Single
 * questions and AskAll share these steps, so their answers have the same form.
 */
#include "edges/runner.hpp"

#include <unistd.h>

#include <memory>
#include <mutex>

#include "utils/invoking_user.hpp"
#include "utils/process.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::edges {

using utils::OutputHandling;
using utils::ProcessResult;
using utils::ProcessSpec;
namespace {

std::string ProgramFor(const ProcessRunner& programs, const std::string& name) {
  if (name.starts_with('/')) return name;
  return programs.Find(name).value_or(name);
}

// Relays the pieces of one stream to a writer. The two streams run on two
// threads and may share a writer, so writes go through one lock.
OutputHandling RelayTo(std::ostream* writer, const std::shared_ptr<std::mutex>& lock) {
  OutputHandling handling;
  // A null writer leaves the default handling, with no callback that would dereference it.
  if (writer == nullptr) return handling;
  // The callback holds its own reference to the lock, so the mutex lives as long as either
  // stream's callback does.
  handling.on_data = [writer, lock](std::string_view data) {
    std::lock_guard guard(*lock);
    writer->write(data.data(), static_cast<std::streamsize>(data.size()));
    // Flushed per piece, so that progress shows while the child is still running.
    writer->flush();
  };
  return handling;
}

}  // namespace

Runner NewRunner(ProcessRunnerPtr programs, std::ostream* out, std::ostream* err) {
  return Runner{std::move(programs), out, err};
}

bool CommandExists(const ProcessRunner& programs, const std::string& name) { return programs.Find(name).has_value(); }

Result<void> Runner::Run(const ContextPtr& context, const std::string& name,
                         const std::vector<std::string>& args) const {
  // One lock serves both streams of this run; with one each, pieces sent to a shared writer could
  // interleave.
  auto lock = std::make_shared<std::mutex>();
  ProcessSpec spec;
  spec.program = ProgramFor(*programs, name);
  spec.args = args;
  spec.context = context;
  spec.out = RelayTo(stdout, lock);
  spec.err = RelayTo(stderr, lock);
  return programs->Run(spec).status;
}

namespace {

RunOutputResult Answered(ProcessResult ran) {
  RunOutputResult result{std::string(utils::TrimSpace(ran.stdout_text)), ran.status};
  std::string_view stderr_text = utils::TrimSpace(ran.stderr_text);
  // Standard error is added to failures only: a program that warns and exits with 0 stays a
  // success. A run that exits with 1 after printing "no such file" reads "exit status 1: no such
  // file".
  if (!result.status && !stderr_text.empty()) {
    result.status = Fail(Wrap(result.status.error(), "%w: " + std::string(stderr_text)));
  }
  return result;
}

}  // namespace

namespace {

std::string JoinIds(const std::vector<gid_t>& ids) {
  std::string joined;
  // Groups 4 and 27 become "4,27", the list form setpriv takes.
  for (gid_t id : ids) joined += (joined.empty() ? "" : ",") + std::to_string(id);
  return joined;
}

}  // namespace

// Rewrites the finished spec in place, so program and args must be set before the call. Each early
// return leaves the spec untouched.
void RunAsInvokingUser(const ProcessRunner& programs, ProcessSpec& spec) {
  if (::geteuid() != 0) return;
  const std::optional<utils::UserAccount>& user = utils::InvokingUser();
  if (!user) return;
  // util-linux's setpriv (essential on Debian) changes the identity right
  // before the program starts; without it the program runs as before.
  std::optional<std::string> setpriv = programs.Find("setpriv");
  // Covers a search path that lacks /usr/bin.
  if (!setpriv && ::access("/usr/bin/setpriv", X_OK) == 0) setpriv = "/usr/bin/setpriv";
  if (!setpriv) return;
  std::vector<std::string> args = {"--reuid=" + std::to_string(user->uid), "--regid=" + std::to_string(user->gid)};
  // setpriv refuses to change the primary group unless it is told what to do with the
  // supplementary ones, so one of the two options is passed in either case.
  args.push_back(user->groups.empty() ? "--clear-groups" : "--groups=" + JoinIds(user->groups));
  // Ends setpriv's own options, so that "-v" in the program's arguments reaches the program.
  args.push_back("--");
  args.push_back(spec.program);
  args.insert(args.end(), spec.args.begin(), spec.args.end());
  // Replaced only after the old program and arguments were copied into args; done earlier, setpriv
  // would be told to start itself.
  spec.program = *setpriv;
  spec.args = std::move(args);
  // sudo left root's home: the program's own files (Codex writes
  // ~/.codex/tmp on --version) belong in the user's.
  spec.env["HOME"] = user->home;
  spec.env["USER"] = user->name;
  spec.env["LOGNAME"] = user->name;
}

ProcessSpec OutputQuestion(const ProcessRunner& programs, const ContextPtr& context, const std::string& name,
                           const std::vector<std::string>& args, std::chrono::milliseconds time_limit) {
  ProcessSpec spec;
  spec.program = ProgramFor(programs, name);
  spec.args = args;
  spec.context = context;
  spec.time_limit = time_limit;
  spec.out.capture = true;
  spec.err.capture = true;
  // Comes after program and args are filled in, because it moves them behind setpriv's options.
  RunAsInvokingUser(programs, spec);
  return spec;
}

ProcessSpec VersionQuestion(const ProcessRunner& programs, const ContextPtr& context, const std::string& name,
                            const std::vector<std::string>& args) {
  ProcessSpec spec = OutputQuestion(programs, context, name, args, kVersionProbeLimit);
  // Its own group, so that a script that started a hung child of its own
  // is ended with it.
  spec.group = utils::ProcessGroup::kOwn;
  return spec;
}

std::vector<RunOutputResult> AskAll(const ProcessRunner& programs, std::span<const ProcessSpec> questions) {
  std::vector<RunOutputResult> answers;
  answers.reserve(questions.size());
  // The vector RunAll returns lives until the loop ends, so its results can be moved from. Their
  // order is kept, which ties answers to questions.
  for (ProcessResult& ran : programs.RunAll(questions)) answers.push_back(Answered(std::move(ran)));
  return answers;
}

RunOutputResult RunOutput(const ProcessRunner& programs, const ContextPtr& context, const std::string& name,
                          const std::vector<std::string>& args, std::chrono::milliseconds time_limit) {
  return Answered(programs.Run(OutputQuestion(programs, context, name, args, time_limit)));
}

RunOutputResult RunVersionProbe(const ProcessRunner& programs, const ContextPtr& context, const std::string& name,
                                const std::vector<std::string>& args) {
  return Answered(programs.Run(VersionQuestion(programs, context, name, args)));
}

}  // namespace zelvo::edges
