// Times one `zelvo workspace sync` of a vault that is already in sync
// against `find VAULT -type f -print0 | xargs -0 sha256sum` over the same
// files, side by side, and prints the ratio and zelvo's peak memory. A
// second run with some files changed shows that the memory follows the
// changed files, not the vault.
//
//   bench_sync [--files N] [--changed M] [--runs R] [--keep]
//
// The vault (N text files, most small, a few up to 2 MiB) is generated in a
// temporary folder with its files manifest; the fake cloud service stands
// for Zelvo Cloud. The page cache is warmed before timing, so both sides
// read from memory and the figures compare the local work.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/spread.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "utils/digest.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Measure {
  double seconds = 0;
  long peak_kib = 0;  // the child's largest resident set
  int status = -1;
};

// Runs argv with `env` added to this process's environment, output to
// `output` (or discarded), and measures its wall time and peak memory.
Measure Run(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& output = "/dev/null") {
  std::vector<std::string> entries;
  for (char** e = environ; *e != nullptr; ++e) entries.emplace_back(*e);
  entries.insert(entries.end(), env.begin(), env.end());
  std::vector<char*> envp, args;
  for (auto& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> copy = argv;
  for (auto& arg : copy) args.push_back(arg.data());
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, output == "/dev/null" ? "/dev/null" : (output + ".err").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Measure measure;
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) == 0) {
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    measure.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    measure.peak_kib = usage.ru_maxrss;
    measure.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return measure;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& content) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// Mostly small notes, some medium files, a few large ones (up to 2 MiB).
std::size_t SizeOf(std::mt19937_64& random) {
  const unsigned pick = random() % 1000;
  auto between = [&](std::size_t low, std::size_t high) { return low + random() % (high - low + 1); };
  if (pick < 800) return between(512, 8 * 1024);
  if (pick < 980) return between(8 * 1024, 64 * 1024);
  if (pick < 998) return between(64 * 1024, 512 * 1024);
  return between(512 * 1024, 2 * 1024 * 1024);
}

std::string TextOfSize(std::mt19937_64& random, std::size_t size) {
  static const std::string words = "zelvo vault nota arquitetura fluxo decisao memoria contexto ";
  std::string text;
  text.reserve(size);
  while (text.size() < size) {
    text += words.substr(random() % 40, 12);
    if (random() % 9 == 0) text += '\n';
  }
  text.resize(size);
  return text;
}

// The vault and its manifest, as after a synchronisation that agreed on
// every file. Returns the number of bytes written.
std::size_t GenerateVault(const std::string& vault, int files) {
  std::mt19937_64 random(20261215);
  nlohmann::ordered_json manifest = nlohmann::ordered_json::object();
  std::size_t bytes = 0;
  std::map<std::string, std::string> hashes;
  for (int i = 0; i < files; ++i) {
    std::string relative = fmt::format("Notas/{:03}/nota-{:05}.md", i % 200, i);
    std::string content = TextOfSize(random, SizeOf(random));
    bytes += content.size();
    WriteFile(vault + "/" + relative, content);
    hashes[relative] = zelvo::utils::SHA256Hex(content);
  }
  for (const auto& [path, hash] : hashes) {
    manifest[path] = {{"hash", hash}, {"revision", 0}, {"updatedAt", "2026-12-15T00:00:00Z"}};
  }
  WriteFile(vault + "/.zelvo/files-manifest.json", manifest.dump(2) + "\n");
  return bytes;
}

struct Figures {
  std::vector<double> zelvo, reference;
  long peak_kib = 0;
};

}  // namespace

int main(int argc, char** argv) {
  int files = 20000, changed = 200, runs = 7;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--files" && i + 1 < argc) files = std::atoi(argv[++i]);
    else if (arg == "--changed" && i + 1 < argc) changed = std::atoi(argv[++i]);
    else if (arg == "--runs" && i + 1 < argc) runs = std::atoi(argv[++i]);
    else if (arg == "--keep") keep = true;
  }

  char pattern[] = "/tmp/zelvo-bench-sync-XXXXXX";
  const std::string root = mkdtemp(pattern);
  const std::string vault = root + "/vault", home = root + "/home";
  fs::create_directories(home);
  const std::size_t bytes = GenerateVault(vault, files);

  // The fake service prints its port on the first line.
  const std::string port_file = root + "/port";
  pid_t cloud = 0;
  {
    std::vector<std::string> argv_cloud = {ZELVO_BENCH_FAKE_CLOUD};
    std::vector<char*> args = {argv_cloud[0].data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, port_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn(&cloud, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
  }
  std::string port;
  for (int i = 0; i < 100 && port.empty(); ++i) {
    usleep(50'000);
    std::string text = ReadFile(port_file);
    if (text.find('\n') != std::string::npos) port = text.substr(0, text.find('\n'));
  }
  const std::vector<std::string> env = {"HOME=" + home, "ZELVO_CLOUD_SESSION_FILE=" + home + "/session.json",
                                        "ZELVO_CLOUD_API_URL=http://127.0.0.1:" + port};
  const std::string zelvo = ZELVO_BENCH_BIN;
  Run({zelvo, "register", "--name", "Bench", "--email", "bench@zelvo.dev", "--password", "senha-bench"}, env);
  Run({zelvo, "workspace", "create", "--name", "Bench"}, env, root + "/created");
  const std::string created = ReadFile(root + "/created");
  const auto at = created.find("id:ws_");
  const std::string workspace_id = at == std::string::npos ? "" : created.substr(at + 3, created.find(' ', at) - at - 3);
  WriteFile(vault + "/.zelvo/workspace.json",
            nlohmann::ordered_json{{"workspaceId", workspace_id}, {"workspaceName", "Bench"}, {"lastSyncAt", ""},
                                   {"lastKnownRevision", 0}, {"dirty", false}}
                    .dump(2) +
                "\n");

  const std::vector<std::string> sync = {zelvo, "workspace", "sync", "--workspace", workspace_id, "--vault", vault};
  const std::vector<std::string> reference = {
      "/bin/sh", "-c", "find \"$0\" -type f -print0 | xargs -0 sha256sum", vault};
  Run(reference, {});  // warms the page cache

  Figures in_sync;
  int failures = 0;
  for (int run = 0; run < runs; ++run) {
    Measure ours = Run(sync, env, root + "/sync.out");
    Measure theirs = Run(reference, {});
    failures += ours.status != 0;
    in_sync.zelvo.push_back(ours.seconds);
    in_sync.reference.push_back(theirs.seconds);
    in_sync.peak_kib = std::max(in_sync.peak_kib, ours.peak_kib);
  }
  const std::string summary = ReadFile(root + "/sync.out");
  const auto counts = summary.find("Criados:");

  // Some files changed: they are read, kept and sent.
  std::mt19937_64 random(7);
  std::size_t changed_bytes = 0;
  for (int i = 0; i < changed && i < files; ++i) {
    std::string path = fmt::format("{}/Notas/{:03}/nota-{:05}.md", vault, i % 200, i);
    std::ofstream(path, std::ios::app) << "\nmudança local " << i << "\n";
    changed_bytes += fs::file_size(path);
  }
  Measure with_changes = Run(sync, env, root + "/changed.out");

  std::printf("vault: %d arquivos, %.1f MiB (em cache)\n", files, bytes / 1048576.0);
  using zelvo::bench::SpreadOf;
  const auto ours = SpreadOf(in_sync.zelvo), theirs = SpreadOf(in_sync.reference);
  std::printf("zelvo workspace sync, tudo sincronizado: mediana %.3f s (mín %.3f, máx %.3f; %d rodadas alternadas)%s\n",
              ours.median, ours.min, ours.max, runs, failures ? "  [FALHOU]" : "");
  std::printf("find | xargs sha256sum:                  mediana %.3f s (mín %.3f, máx %.3f)\n", theirs.median,
              theirs.min, theirs.max);
  const auto ratio = SpreadOf(zelvo::bench::PairRatios(in_sync.zelvo, in_sync.reference));
  std::printf("razão zelvo / sha256sum por par:         mediana %.2f (mín %.2f, máx %.2f)\n", ratio.median, ratio.min,
              ratio.max);
  std::printf("memória de pico, tudo sincronizado:      %.1f MiB\n", in_sync.peak_kib / 1024.0);
  std::printf("memória de pico, %d alterados (%.1f MiB): %.1f MiB em %.3f s%s\n", changed, changed_bytes / 1048576.0,
              with_changes.peak_kib / 1024.0, with_changes.seconds, with_changes.status ? "  [FALHOU]" : "");
  if (counts != std::string::npos) std::printf("resumo: %s", summary.substr(counts).c_str());
  zelvo::bench::PrintRatio("sync sincronizado / find|sha256sum", ratio, "<= 0.6");

  kill(cloud, SIGTERM);
  waitpid(cloud, nullptr, 0);
  if (!keep) fs::remove_all(root);
  else std::printf("pasta mantida: %s\n", root.c_str());
  return failures == 0 && with_changes.status == 0 ? 0 : 1;
}
