// The bootstrap's project scan beside GNU find over the same generated tree
// with the same folders excluded: wall time of each, their ratio, and the
// scan's peak memory (measured in a child process of its own).
//   bench_scan [files]   (default 100000)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

  long long counted = 0;
  auto [scan_time, scan_memory] = Measure([&] {
    auto inventory = zelvo::core::scanBootstrapProject(root, {});
    return inventory && inventory->FileCount == files ? 0 : 1;
  });
  auto [find_time, find_memory] = Measure([&] { return std::system(find.c_str()) == 0 ? 0 : 1; });
  (void)counted;
  std::printf("arquivos: %ld\nscan:  %.3f s, pico de memória %.1f MiB\nfind:  %.3f s\nrazão scan/find: %.2f\n", files,
              scan_time, scan_memory / 1024.0, find_time, scan_time / find_time);
  std::filesystem::remove_all(root);
  return 0;
}
