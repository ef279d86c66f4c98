// Times `zelvo doctor` on a prepared project against the outside commands its
// checks start (`node -v`, `claude --version`, `codex --version` and one
// `npm list -g` per MCP package) run back to back with the same environment, and prints zelvo's own overhead: the
// difference of the two medians. `zelvo --help` is timed beside them to tell
// the start of the process (loading its shared libraries) from the checks.
// `zelvo --help`, `zelvo --version` and zelvo's own overhead are also
// compared with `git --version` round by round, with the peak memory of
// `--version` beside git's.
//
//   bench_doctor [--runs N] [--path DIRS]
//
// By default the project is prepared with the fake programs of
// tests/fixtures/fakebin (shell scripts that can "install" packages), and
// the timed commands are a static stand-in (bench_doctor_stub) under the same
// names: a shell and its subshells vary by milliseconds from one start to
// the next, more than the work being measured. With --path the programs are
// looked up in DIRS instead (for example a folder holding the real
// runtimes), and the project is prepared and timed against them.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/spread.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Command {
  std::string program;  // absolute
  std::vector<std::string> args;
};

// An environment for the children: the variables a test home needs.
class Environment {
 public:
  void Set(const std::string& name, const std::string& value) { entries_.push_back(name + "=" + value); }
  std::vector<char*> Pointers() {
    std::vector<char*> pointers;
    for (std::string& entry : entries_) pointers.push_back(entry.data());
    pointers.push_back(nullptr);
    return pointers;
  }

 private:
  std::vector<std::string> entries_;
};

// The peak memory of the last command RunQuietly waited for.
long last_peak_kib = 0;

// Starts the command in `folder` with its output discarded and waits; the
// exit status, or -1 when it could not start.
int RunQuietly(const Command& command, const std::string& folder, Environment& env) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  std::vector<std::string> words = {command.program};
  words.insert(words.end(), command.args.begin(), command.args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<char*> envp = env.Pointers();
  pid_t pid = 0;
  int failed = posix_spawn(&pid, command.program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return -1;
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  last_peak_kib = usage.ru_maxrss;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Lookup(const std::string& name, const std::string& path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string candidate = path.substr(start, end - start) + "/" + name;
    if (!candidate.starts_with("/")) candidate.clear();
    if (!candidate.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

struct Figures {
  double median_ms;
  double min_ms;
  double p90_ms;
};

Figures Summarise(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  auto at = [&](double fraction) {
    return samples[std::min(samples.size() - 1, static_cast<std::size_t>(fraction * (samples.size() - 1) + 0.5))];
  };
  return {at(0.5), samples.front(), at(0.9)};
}

double Milliseconds(Clock::duration elapsed) { return std::chrono::duration<double, std::milli>(elapsed).count(); }

// The label padded to 34 columns (characters, not bytes).
std::string Label(const std::string& text) {
  std::size_t columns = 0;
  for (unsigned char byte : text) columns += (byte & 0xC0) != 0x80;
  return text + std::string(columns < 34 ? 34 - columns : 1, ' ');
}

void PrintRow(const std::string& label, const Figures& figures) {
  std::printf("%smediana %7.2f ms   mínimo %7.2f ms   p90 %7.2f ms\n", Label(label).c_str(), figures.median_ms,
              figures.min_ms, figures.p90_ms);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 100;
  std::string tools_path;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(5, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--path") == 0) tools_path = argv[i + 1];
  }

  char pattern[] = "/tmp/zelvo-bench-doctor-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path root = pattern;
  const fs::path home = root / "home";
  const fs::path project = root / "project";
  const fs::path bin = root / "bin";
  for (const fs::path& folder : {home, project, bin}) fs::create_directories(folder);
  for (const char* name : {"node", "npm", "claude", "codex", "obsidian", "apt-get", "sudo"}) {
    fs::create_symlink(ZELVO_BENCH_FAKE_PROGRAM, bin / name);
  }
  if (tools_path.empty()) tools_path = bin.string();

  Environment env;
  env.Set("HOME", home.string());
  env.Set("PATH", tools_path);
  env.Set("LANG", "C.UTF-8");
  env.Set("XDG_CONFIG_HOME", (home / ".config").string());
  env.Set("ZELVO_CLAUDE_HOME", (home / ".claude").string());
  env.Set("CODEX_HOME", (home / ".codex").string());
  env.Set("ZELVO_OBSIDIAN_CONFIG_DIR", (home / ".config/obsidian").string());

  const std::string zelvo = ZELVO_BENCH_BIN;
  const Command doctor{zelvo, {"doctor"}};
  // Every program doctor's checks start, with the same arguments.
  const std::vector<std::pair<const char*, std::vector<std::string>>> probes = {
      {"node", {"-v"}},
      {"claude", {"--version"}},
      {"codex", {"--version"}},
      {"npm", {"list", "-g", "@modelcontextprotocol/server-filesystem", "--depth=0"}},
      {"npm", {"list", "-g", "@modelcontextprotocol/server-memory", "--depth=0"}},
  };
  std::vector<Command> reference;
  for (const auto& [name, arguments] : probes) {
    std::string program = Lookup(name, tools_path);
    if (program.empty()) {
      std::fprintf(stderr, "%s não encontrado em %s\n", name, tools_path.c_str());
      fs::remove_all(root);
      return 1;
    }
    reference.push_back({program, arguments});
  }

  // The project as repair leaves it: vault, runtimes' configuration, MCP
  // servers and the project file, so every check of doctor answers OK. With
  // the stand-ins, repair also "installs" the MCP packages doctor looks for;
  // real tools given by --path must already have them.
  Command prepare{zelvo, {"repair", "--vault", (home / "Documents/Zelvo").string()}};
  if (tools_path == bin.string()) prepare.args.insert(prepare.args.end(), {"--install-tools", "--yes"});
  if (RunQuietly(prepare, project.string(), env) != 0) {
    std::fprintf(stderr, "o projeto não ficou pronto: `zelvo repair` falha em %s\n", project.c_str());
    return 1;
  }
  if (tools_path == bin.string()) {
    for (const char* name : {"node", "npm", "claude", "codex"}) {
      fs::remove(bin / name);
      fs::create_symlink(ZELVO_BENCH_STUB_PROGRAM, bin / name);
    }
  }
  if (RunQuietly(doctor, project.string(), env) != 0) {
    std::fprintf(stderr, "`zelvo doctor` falha no projeto preparado em %s\n", project.c_str());
    return 1;
  }

  // What starting zelvo costs before any command runs: `zelvo --help`.
  const Command start_only{zelvo, {"--help"}};
  const Command version{zelvo, {"--version"}};
  const std::string git_program = Lookup("git", "/usr/bin:/bin:/usr/local/bin");
  const Command git{git_program, {"--version"}};
  std::vector<double> doctor_ms;
  std::vector<double> reference_ms;
  std::vector<double> start_ms;
  std::vector<double> version_ms, git_ms, version_kib, git_kib;
  auto timed = [&](const std::vector<Command>& commands) {
    const auto started = Clock::now();
    for (const Command& command : commands) RunQuietly(command, project.string(), env);
    return Milliseconds(Clock::now() - started);
  };
  for (int i = -3; i < runs; ++i) {  // three warm-up rounds
    const double doctor_time = timed({doctor});
    const double reference_time = timed(reference);
    const double start_time = timed({start_only});
    const double version_time = timed({version});
    const long version_peak = last_peak_kib;
    const double git_time = git_program.empty() ? 0 : timed({git});
    const long git_peak = last_peak_kib;
    if (i >= 0) {
      doctor_ms.push_back(doctor_time);
      reference_ms.push_back(reference_time);
      start_ms.push_back(start_time);
      version_ms.push_back(version_time);
      git_ms.push_back(git_time);
      version_kib.push_back(static_cast<double>(version_peak));
      git_kib.push_back(static_cast<double>(git_peak));
    }
  }
  fs::remove_all(root);

  const Figures with_zelvo = Summarise(doctor_ms);
  const Figures alone = Summarise(reference_ms);
  const Figures start = Summarise(start_ms);
  std::printf("%d rodadas alternadas; comandos em %s\n", runs,
              tools_path == bin.string() ? "um programa falso estático" : tools_path.c_str());
  PrintRow("zelvo doctor", with_zelvo);
  PrintRow("programas que o doctor inicia", alone);
  std::printf("%s%7.2f ms (medianas; meta: abaixo de 10 ms), %7.2f ms (mínimos)\n",
              Label("custo próprio do zelvo").c_str(), with_zelvo.median_ms - alone.median_ms,
              with_zelvo.min_ms - alone.min_ms);
  PrintRow("zelvo --help (só o início)", start);
  std::printf("%s%7.2f ms (custo próprio menos o início do processo)\n", Label("trabalho do doctor").c_str(),
              with_zelvo.median_ms - alone.median_ms - start.median_ms);
  std::printf("%s%7.2fx\n", Label("razão das medianas").c_str(), with_zelvo.median_ms / alone.median_ms);
  if (git_program.empty()) {
    std::printf("git não encontrado: sem comparação com `git --version`\n");
    return 0;
  }
  using zelvo::bench::PairRatios;
  using zelvo::bench::PrintRatio;
  using zelvo::bench::SpreadOf;
  PrintRow("zelvo --version", Summarise(version_ms));
  PrintRow("git --version", Summarise(git_ms));
  std::vector<double> overhead;
  for (std::size_t i = 0; i < doctor_ms.size(); ++i) overhead.push_back(doctor_ms[i] - reference_ms[i]);
  PrintRatio("zelvo --help / git --version", SpreadOf(PairRatios(start_ms, git_ms)), "<= 1.5");
  PrintRatio("zelvo --version / git --version", SpreadOf(PairRatios(version_ms, git_ms)), "<= 1.5");
  PrintRatio("custo próprio do doctor / git --version", SpreadOf(PairRatios(overhead, git_ms)), "<= 1.5");
  PrintRatio("memória de pico --version / git", SpreadOf(PairRatios(version_kib, git_kib)), "<= 2");
  std::printf("%smediana %.1f MiB (git %.1f MiB)\n", Label("memória de pico de --version").c_str(),
              SpreadOf(version_kib).median / 1024.0, SpreadOf(git_kib).median / 1024.0);
  return 0;
}
