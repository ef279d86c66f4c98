// Emits a million events into a hub of 500 with 0, 10 and 100 subscribers
// (one of them never reading, the others reading on their own threads) and
// prints events per second and the peak memory before the run, after its
// first tenth and at its end: equal figures for the last two mean memory
// stays flat however many events pass.
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "core/events/hub.hpp"

namespace {

using zelvo::core::Event;
using zelvo::core::Hub;
using zelvo::core::NewEvent;
using zelvo::core::Subscription;

long PeakMemoryKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

struct RunFigures {
  double events_per_second;
  long delivered;
  long peak_before_kib;
  long peak_tenth_kib;
  long peak_after_kib;
};

RunFigures Run(int subscribers, long events) {
  const long peak_before = PeakMemoryKiB();
  Hub hub(500);
  std::vector<Subscription> subscriptions;
  for (int i = 0; i < subscribers; ++i) subscriptions.push_back(hub.Subscribe());

  std::atomic<long> delivered = 0;
  std::vector<std::thread> readers;
  // The first subscriber never reads; the others take every event they get.
  for (int i = 1; i < subscribers; ++i) {
    readers.emplace_back([&delivered, queue = subscriptions[i].Events] {
      long count = 0;
      while (queue->Receive()) ++count;
      delivered += count;
    });
  }

  // A realistic event: a message too long for the small-text optimisation.
  const Event event = NewEvent("bootstrap:log", "runtime", "claude",
                               "Analisando a arquitetura do projeto e gerando documentos", "", "info");
  long peak_tenth = 0;
  const auto start = std::chrono::steady_clock::now();
  for (long n = 0; n < events; ++n) {
    hub.Emit(event);
    if (n == events / 10) peak_tenth = PeakMemoryKiB();
  }
  const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  hub.Close();
  for (auto& reader : readers) reader.join();
  return {static_cast<double>(events) / elapsed, delivered.load(), peak_before, peak_tenth, PeakMemoryKiB()};
}

}  // namespace

int main(int argc, char** argv) {
  const long events = argc > 1 ? std::atol(argv[1]) : 1'000'000;
  std::printf("hub: %ld eventos por execução, histórico de 500, fila de 64 por assinante\n", events);
  for (int subscribers : {0, 10, 100}) {
    RunFigures figures = Run(subscribers, events);
    std::printf(
        "hub: %3d assinantes: %12.0f eventos/s  entregues %10ld  pico de memória %ld KiB, %ld KiB após 10%%, "
        "%ld KiB no fim\n",
        subscribers, figures.events_per_second, figures.delivered, figures.peak_before_kib, figures.peak_tenth_kib,
        figures.peak_after_kib);
  }
  return 0;
}
