// A process runner answered in-process: the test names the programs that
// are "installed" and what each answers; every start is recorded. A program
// it does not know is not found, and starting it fails as the real runner's
// does.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "edges/process_runner.hpp"

namespace zelvo::testing {

struct FakeAnswer {
  std::string out;
  std::string err;
  int exit_code = 0;
};

class FakeRunner final : public edges::ProcessRunner {
 public:
  // Where installed programs are found.
  static constexpr const char* kFolder = "/fake/bin";

  using Answerer = std::function<FakeAnswer(const std::vector<std::string>& args)>;

  // `name` is found at kFolder/name and answers every run with `answer`.
  void Install(const std::string& name, FakeAnswer answer = {}) {
    Install(name, [answer](const std::vector<std::string>&) { return answer; });
  }
  void Install(const std::string& name, Answerer answerer) {
    std::lock_guard lock(mutex_);
    programs_[name] = std::move(answerer);
  }

  std::optional<std::string> Find(const std::string& name) const override {
    std::lock_guard lock(mutex_);
    const std::string bare = Bare(name);
    if (!programs_.contains(bare) || (name.find('/') != std::string::npos && name != Path(bare))) return std::nullopt;
    return Path(bare);
  }

  utils::ProcessResult Run(const utils::ProcessSpec& spec) const override {
    Record(spec);
    std::optional<Answerer> answerer;
    {
      std::lock_guard lock(mutex_);
      if (auto found = programs_.find(Bare(spec.program));
          found != programs_.end() && (spec.program == found->first || spec.program == Path(found->first))) {
        answerer = found->second;
      }
    }
    if (!answerer) {
      return utils::ProcessResult{.status =
                                      Fail(Errorf("exec: \"{}\": executable file not found in $PATH", spec.program))};
    }
    const FakeAnswer answer = (*answerer)(spec.args);
    if (spec.out.on_data) spec.out.on_data(answer.out);
    if (spec.err.on_data) spec.err.on_data(answer.err);
    ForEachLine(answer.out, spec.out.on_line);
    ForEachLine(answer.err, spec.err.on_line);
    utils::ProcessResult result{.status = {}, .exit_code = answer.exit_code};
    if (spec.out.capture) result.stdout_text = answer.out;
    if (spec.err.capture) result.stderr_text = answer.err;
    if (answer.exit_code != 0) {
      result.status =
          Fail(Errorf("exit status {}", answer.exit_code).WithPayload(utils::ProcessExit{.code = answer.exit_code}));
    }
    return result;
  }

  // Answers one by one, and notes how many programs were asked together.
  std::vector<utils::ProcessResult> RunAll(std::span<const utils::ProcessSpec> specs) const override {
    {
      std::lock_guard lock(mutex_);
      batches_.push_back(specs.size());
    }
    return ProcessRunner::RunAll(specs);
  }

  Result<int> StartDetached(const utils::ProcessSpec& spec) const override {
    Record(spec);
    if (refusal) return Fail(*refusal);
    return 4242;
  }

  std::vector<utils::ProcessSpec> Started() const {
    std::lock_guard lock(mutex_);
    return started_;
  }

  // Every run's program and arguments, one string each: "node -v".
  std::vector<std::string> Commands() const {
    std::vector<std::string> commands;
    for (const auto& spec : Started()) {
      std::string line = Bare(spec.program);
      for (const auto& arg : spec.args) line += " " + arg;
      commands.push_back(line);
    }
    return commands;
  }

  // How many programs each RunAll asked together, in order.
  std::vector<std::size_t> Batches() const {
    std::lock_guard lock(mutex_);
    return batches_;
  }

  // Set: StartDetached fails with it.
  std::optional<Error> refusal;

 private:
  static std::string Bare(const std::string& program) {
    const auto slash = program.rfind('/');
    return slash == std::string::npos ? program : program.substr(slash + 1);
  }
  static std::string Path(const std::string& name) { return std::string(kFolder) + "/" + name; }

  static void ForEachLine(const std::string& text, const std::function<void(std::string_view)>& on_line) {
    if (!on_line) return;
    std::string_view rest = text;
    while (!rest.empty()) {
      const auto end = rest.find('\n');
      on_line(rest.substr(0, end));
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
  }

  void Record(const utils::ProcessSpec& spec) const {
    std::lock_guard lock(mutex_);
    started_.push_back(spec);
  }

  mutable std::mutex mutex_;
  std::map<std::string, Answerer> programs_;
  mutable std::vector<utils::ProcessSpec> started_;
  mutable std::vector<std::size_t> batches_;
};

}  // namespace zelvo::testing
