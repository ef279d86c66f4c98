// Round trips per second of `zelvo mcp-cloud serve` over newline-delimited
// stdio with one client that pipelines its requests: a writer thread sends
// every request without waiting, the main thread reads the answers. The
// server's resident memory is sampled during each run, to show it stays
// flat however many requests pass.
//
//   bench_mcp [--requests N]   (default 100000 per method)
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

// Runs the server as a child process joined by two pipes and times a flood of identical requests
// for one method at a time. Each measurement gets a fresh child, so memory figures of one method
// don't carry into the next. While requests go out on one thread and answers are counted on the
// main one, a third thread polls the child's memory. The child is ended by closing its input, and
// only then is it waited for.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Server {
  pid_t pid = -1;
  int to_server = -1;    // its standard input
  int from_server = -1;  // its standard output
};

Server Start() {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) {
    std::perror("pipe");
    std::exit(1);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // The actions run in order, so the copies onto standard input and output are made before the
  // originals close. A child still holding in[1] would keep its own input open and never see it
  // end.
  for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
  // No session: the bench never reaches a cloud service.
  setenv("ZELVO_CLOUD_SESSION_FILE", "/nonexistent/zelvo-bench-session.json", 1);
  char* argv[] = {const_cast<char*>(ZELVO_BENCH_BIN), const_cast<char*>("mcp-cloud"), const_cast<char*>("serve"),
                  nullptr};
  Server server;
  if (posix_spawn(&server.pid, ZELVO_BENCH_BIN, &actions, nullptr, argv, environ) != 0) {
    std::perror("posix_spawn");
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's copy of out[1] closed, read returns 0 once the server exits, instead of
  // blocking forever.
  close(in[0]);
  close(out[1]);
  server.to_server = in[1];
  server.from_server = out[0];
  return server;
}

long ResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // strtol skips the blanks after the six-character label and stops at the unit; a process whose
    // status can't be read gives 0.
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

struct Figures {
  double seconds = 0;
  std::vector<long> rss;  // KiB at each tenth of the answers
  long peak = 0;
  std::size_t bytes = 0;
};

Figures Measure(const std::string& method, int requests) {
  Server server = Start();
  // One answer first, so the start of the process is not timed.
  const std::string warm = "{\"jsonrpc\":\"2.0\",\"id\":0,\"method\":\"ping\"}\n";
  if (write(server.to_server, warm.data(), warm.size()) < 0) std::exit(1);
  char byte;
  // Consumes the warm-up answer up to its newline, so it enters neither the answer count nor the
  // byte total.
  while (read(server.from_server, &byte, 1) == 1 && byte != '\n') {
  }

  Figures figures;
  std::atomic<bool> done{false};
  std::atomic<long> peak{0};
  std::thread sampler([&] {
    while (!done) {
      peak = std::max(peak.load(), ResidentKiB(server.pid));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });

  const auto start = Clock::now();
  // Writing needs its own thread: if nobody read meanwhile, both pipes could fill and leave the
  // two processes blocked on each other.
  std::thread writer([&] {
    std::string batch;
    for (int i = 1; i <= requests; ++i) {
      batch += "{\"jsonrpc\":\"2.0\",\"id\":" + std::to_string(i) + ",\"method\":\"" + method + "\"}\n";
      if (batch.size() > 32768 || i == requests) {
        // A pipe may accept only part of the batch, so the rest is sent from where the last write
        // stopped.
        for (std::size_t at = 0; at < batch.size();) {
          const ssize_t put = write(server.to_server, batch.data() + at, batch.size() - at);
          if (put <= 0) std::exit(1);
          at += static_cast<std::size_t>(put);
        }
        batch.clear();
      }
    }
  });

  std::vector<char> buffer(1 << 16);
  int answers = 0;
  while (answers < requests) {
    const ssize_t got = read(server.from_server, buffer.data(), buffer.size());
    if (got <= 0) {
      std::fprintf(stderr, "the server stopped after %d answers\n", answers);
      std::exit(1);
    }
    figures.bytes += static_cast<std::size_t>(got);
    for (ssize_t i = 0; i < got; ++i) {
      // Newlines mark whole answers, however reads split them. With 100000 requests, memory is
      // sampled at 10000, 20000 and so on, ten times.
      if (buffer[i] == '\n' && ++answers % (requests / 10) == 0) figures.rss.push_back(ResidentKiB(server.pid));
    }
  }
  figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  writer.join();
  done = true;
  sampler.join();
  figures.peak = peak;

  close(server.to_server);
  int status = 0;
  waitpid(server.pid, &status, 0);
  close(server.from_server);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "the server ended with status %d\n", status);
  return figures;
}

void Print(const std::string& method, int requests, const Figures& figures) {
  std::printf("%-10s %d round trips in %.3f s: %.0f per second, %.1f MB of answers\n", method.c_str(), requests,
              figures.seconds, requests / figures.seconds, figures.bytes / 1e6);
  std::printf("%-10s resident memory (KiB) at each tenth:", "");
  for (long kib : figures.rss) std::printf(" %ld", kib);
  std::printf("; peak %ld\n", figures.peak);
}

}  // namespace

int main(int argc, char** argv) {
  // A write to a server that has died then returns an error the writer checks, instead of killing
  // the bench by signal.
  signal(SIGPIPE, SIG_IGN);
  int requests = 100000;
  for (int i = 1; i + 1 < argc; ++i) {
    // The floor of 10 keeps requests / 10 at least 1, as Measure divides by it; text that isn't a
    // number also ends up as 10.
    if (std::strcmp(argv[i], "--requests") == 0) requests = std::max(10, std::atoi(argv[i + 1]));
  }
  for (const std::string method : {"ping", "tools/list"}) Print(method, requests, Measure(method, requests));
  return 0;
}
