// The bootstrap's project scan beside GNU find over the same generated tree
// with the same folders excluded: wall time of each, their ratio, and the
// scan's peak memory (measured in a child process of its own).
//   bench_scan [files]   (default 100000)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/bootstrap/scan.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Folders of 100 files, 20 folders per parent, plus excluded folders that
// both sides must skip.
void Generate(const std::string& root, long files) {
  long made = 0;
  for (long folder = 0; made < files; ++folder) {
    const std::string dir = root + "/src/m" + std::to_string(folder / 20) + "/d" + std::to_string(folder);
    std::filesystem::create_directories(dir);
    for (int i = 0; i < 100 && made < files; ++i, ++made) {
      std::ofstream(dir + "/service" + std::to_string(i) + ".ts") << "x";
    }
  }
  std::filesystem::create_directories(root + "/node_modules/pkg");
  for (int i = 0; i < 1000; ++i) std::ofstream(root + "/node_modules/pkg/f" + std::to_string(i) + ".js");
}

// Runs `body` in a child; its wall time in seconds and peak memory in KiB.
template <class Body>
std::pair<double, long> Measure(Body body) {
  const auto start = Clock::now();
  pid_t pid = ::fork();
  if (pid == 0) _exit(body());
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  return {std::chrono::duration<double>(Clock::now() - start).count(), usage.ru_maxrss};
}

}  // namespace

int main(int argc, char** argv) {
  const long files = argc > 1 ? std::atol(argv[1]) : 100000;
  char pattern[] = "/tmp/zelvo-bench-scan-XXXXXX";
  const std::string root = ::mkdtemp(pattern);
  Generate(root, files);

  std::string prune;
  for (const auto& name : zelvo::core::defaultBootstrapExcludes()) {
    prune += (prune.empty() ? "" : " -o") + std::string(" -iname '") + name + "'";
  }
  const std::string find = "find '" + root + "' -mindepth 1 -type d \\(" + prune + " \\) -prune -o -printf '%s %p\\n' >/dev/null";
  // Warm the cache for both sides alike.
  std::system(find.c_str());

  auto scan = [&](int threads) {
    return Measure([&] {
      auto inventory = zelvo::core::scanBootstrapProject(root, {}, threads);
      return inventory && inventory->FileCount == files ? 0 : 1;
    });
  };
  // Alternated rounds, the best of each side: the fairest view of a busy machine.
  double best_one = 1e9, best_two = 1e9, best_find = 1e9;
  long peak_one = 0, peak_two = 0;
  for (int round = 0; round < 5; ++round) {
    auto [one_time, one_memory] = scan(1);
    auto [two_time, two_memory] = scan(2);
    auto [find_time, find_memory] = Measure([&] { return std::system(find.c_str()) == 0 ? 0 : 1; });
    best_one = std::min(best_one, one_time);
    best_two = std::min(best_two, two_time);
    best_find = std::min(best_find, find_time);
    peak_one = std::max(peak_one, one_memory);
    peak_two = std::max(peak_two, two_memory);
  }
  std::printf(
      "arquivos: %ld\nscan, 1 thread:   %.3f s, pico de memória %.1f MiB\nscan, 2 threads:  %.3f s, pico de memória "
      "%.1f MiB\nfind:             %.3f s\nrazão scan/find: %.2f (1 thread), %.2f (2 threads)\n",
      files, best_one, peak_one / 1024.0, best_two, peak_two / 1024.0, best_find, best_one / best_find,
      best_two / best_find);
  std::filesystem::remove_all(root);
  return 0;
}
