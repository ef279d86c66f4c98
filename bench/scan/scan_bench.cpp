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

#include "bootstrap/scan.hpp"
#include "common/spread.hpp"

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
  for (const auto& name : zelvo::bootstrap::DefaultBootstrapExcludes()) {
    prune += (prune.empty() ? "" : " -o") + std::string(" -iname '") + name + "'";
  }
  const std::string find = "find '" + root + "' -mindepth 1 -type d \\(" + prune + " \\) -prune -o -printf '%s %p\\n' >/dev/null";
  // Warm the cache for both sides alike.
  std::system(find.c_str());

  auto scan = [&](int threads) {
    return Measure([&] {
      auto inventory = zelvo::bootstrap::ScanBootstrapProject(root, {}, threads);
      return inventory && inventory->file_count == files ? 0 : 1;
    });
  };
  // Alternated rounds; each side's median, and the ratio of each round.
  std::vector<double> one, two, reference;
  long peak_one = 0, peak_two = 0;
  for (int round = 0; round < 7; ++round) {
    auto [one_time, one_memory] = scan(1);
    auto [two_time, two_memory] = scan(2);
    auto [find_time, find_memory] = Measure([&] { return std::system(find.c_str()) == 0 ? 0 : 1; });
    one.push_back(one_time);
    two.push_back(two_time);
    reference.push_back(find_time);
    peak_one = std::max(peak_one, one_memory);
    peak_two = std::max(peak_two, two_memory);
  }
  using zelvo::bench::SpreadOf;
  auto row = [](const char* label, const zelvo::bench::Spread& spread) {
    std::printf("%s mediana %.3f s (mín %.3f, máx %.3f)", label, spread.median, spread.min, spread.max);
  };
  std::printf("arquivos: %ld, %zu rodadas alternadas\n", files, one.size());
  row("scan, 1 thread: ", SpreadOf(one));
  std::printf(", pico de memória %.1f MiB\n", peak_one / 1024.0);
  row("scan, 2 threads:", SpreadOf(two));
  std::printf(", pico de memória %.1f MiB\n", peak_two / 1024.0);
  row("find:           ", SpreadOf(reference));
  std::printf("\n");
  zelvo::bench::PrintRatio("scan 1 thread / find", SpreadOf(zelvo::bench::PairRatios(one, reference)), "");
  zelvo::bench::PrintRatio("scan 2 threads / find", SpreadOf(zelvo::bench::PairRatios(two, reference)), "");
  std::filesystem::remove_all(root);
  return 0;
}
