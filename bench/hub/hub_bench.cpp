// Emits events into a hub of 500 with 0 to 1 000 subscribers and prints
// events per second (median of several runs, with min and max) and peak
// memory before a run, after its first tenth and at its end: equal figures
// for the last two mean memory stays flat however many events pass.
//
// One subscriber never reads. The others are read as the bridge reads its
// streams: a few reader threads each serve a share of the subscriptions,
// wait on the hub's one signal and drain every queue they serve when it
// moves. The last row gives each reading subscriber a thread of its own,
// blocked in Receive, for comparison.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "common/spread.hpp"
#include "events/hub.hpp"

namespace {

using zelvo::events::Event;
using zelvo::events::EventQueue;
using zelvo::events::Hub;
using zelvo::events::Subscription;

// As many reader threads as the bridge has network threads per core.
constexpr int kReaderThreads = 2;
constexpr int kRuns = 5;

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

// Drains `queues` whenever the hub's signal moves, until all are closed.
void ServeQueues(const std::vector<std::shared_ptr<EventQueue>>& queues, std::atomic<long>& delivered) {
  if (queues.empty()) return;
  const auto& signal = queues.front()->Signal();
  long count = 0;
  while (true) {
    const auto seen = signal->Generation();
    bool open = false;
    for (const auto& queue : queues) {
      while (queue->TryReceive()) ++count;
      open = open || !queue->Closed();
    }
    if (!open) break;
    // As a queue's own reader does: once woken, the next batch is taken no
    // sooner than an interval later, so a flood costs one wake-up per
    // interval, not one per event.
    signal->WaitPast(seen, std::nullopt);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  delivered += count;
}

RunFigures Run(int subscribers, long events, bool thread_each) {
  const long peak_before = PeakMemoryKiB();
  Hub hub(500);
  std::vector<Subscription> subscriptions;
  for (int i = 0; i < subscribers; ++i) subscriptions.push_back(hub.Subscribe());

  std::atomic<long> delivered = 0;
  std::vector<std::thread> readers;
  if (thread_each) {
    for (int i = 1; i < subscribers; ++i) {
      readers.emplace_back([&delivered, queue = subscriptions[i].events] {
        long count = 0;
        while (queue->Receive()) ++count;
        delivered += count;
      });
    }
  } else {
    std::vector<std::vector<std::shared_ptr<EventQueue>>> shares(kReaderThreads);
    for (int i = 1; i < subscribers; ++i) shares[i % kReaderThreads].push_back(subscriptions[i].events);
    for (auto& share : shares) {
      readers.emplace_back([&delivered, share = std::move(share)] { ServeQueues(share, delivered); });
    }
  }

  // A realistic event: a message too long for the small-text optimisation.
  const Event event{.kind = zelvo::events::EventKind::kBootstrapLog,
                    .step = "runtime",
                    .target = "claude",
                    .message = "Analisando a arquitetura do projeto e gerando documentos",
                    .level = zelvo::events::EventLevel::kInfo};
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

void Report(int subscribers, long events, bool thread_each) {
  std::vector<RunFigures> runs;
  for (int run = 0; run < kRuns; ++run) runs.push_back(Run(subscribers, events, thread_each));
  std::vector<double> rates;
  for (const auto& run : runs) rates.push_back(run.events_per_second);
  const auto spread = zelvo::bench::SpreadOf(rates);
  std::sort(rates.begin(), rates.end());
  const RunFigures& last = runs.back();
  if (!thread_each && (subscribers == 100 || subscribers == 1000)) {
    const double target = subscribers == 100 ? 1e6 : 1e5;
    zelvo::bench::PrintRatio("hub " + std::to_string(subscribers) + " assinantes / meta de " +
                                 (subscribers == 100 ? std::string("1 M") : std::string("100 k")) + " eventos/s",
                             {spread.median / target, spread.min / target, spread.max / target, spread.count}, ">= 1");
  }
  std::printf(
      "hub: %4d assinantes%s: mediana %11.0f eventos/s (mín %.0f, máx %.0f, %d execuções)  entregues %ld  "
      "pico de memória %ld KiB, %ld KiB após 10%%, %ld KiB no fim\n",
      subscribers, thread_each ? " (um thread cada)" : "", rates[rates.size() / 2], rates.front(), rates.back(), kRuns,
      last.delivered, last.peak_before_kib, last.peak_tenth_kib, last.peak_after_kib);
}

}  // namespace

int main(int argc, char** argv) {
  const long events = argc > 1 ? std::atol(argv[1]) : 1'000'000;
  std::printf("hub: %ld eventos por execução, histórico de 500, fila de %zu por assinante, %d threads leitores\n",
              events, EventQueue::kCapacity, kReaderThreads);
  for (int subscribers : {0, 10, 100, 1000}) Report(subscribers, subscribers >= 1000 ? events / 5 : events, false);
  Report(100, events, true);
  return 0;
}
