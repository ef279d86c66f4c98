#include "cmd/root_context.hpp"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <pthread.h>
#include <thread>

#include "ui/terminal.hpp"

namespace zelvo::cmd {
namespace {

std::atomic<int> received_signal = 0;

sigset_t InterruptSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  return signals;
}

// A command that ignores its context still ends: the signal takes its
// default course once the grace period has passed.
[[noreturn]] void EndThroughSignal(int signal) {
  ui::RestoreTerminalBeforeExit();
  std::signal(signal, SIG_DFL);
  const sigset_t signals = InterruptSignals();
  pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
  std::raise(signal);
  std::_Exit(128 + signal);
}

void WaitForInterrupts(std::chrono::milliseconds grace) {
  const sigset_t signals = InterruptSignals();
  int signal = 0;
  while (sigwait(&signals, &signal) != 0) {
  }
  received_signal = signal;
  RootContext()->Cancel();
  // A second signal, or the end of the grace period, ends the process. An
  // interrupted wait (a stop and continue, a tracer such as the leak
  // checker attaching at exit) is not the end of the grace period: the wait
  // goes on for the time that is left.
  const auto deadline = std::chrono::steady_clock::now() + grace;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    const timespec timeout{static_cast<time_t>(left.count() / 1000000000), static_cast<long>(left.count() % 1000000000)};
    siginfo_t info{};
    if (sigtimedwait(&signals, &info, &timeout) > 0) {
      signal = info.si_signo;
      break;
    }
    if (errno != EINTR) break;
  }
  EndThroughSignal(signal);
}

}  // namespace

const ContextPtr& RootContext() {
  // Never destroyed: the signal-waiting thread may still be inside Cancel
  // while the main thread, woken by it, runs the exit handlers.
  static const ContextPtr& root = *new ContextPtr(Context::Background());
  return root;
}

void WatchInterrupts(std::chrono::milliseconds grace) {
  RootContext();
  const sigset_t signals = InterruptSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  // Detached on purpose: after a signal it must still be able to end a
  // process whose exit handlers hang, so nothing may join it before exit.
  std::thread(WaitForInterrupts, grace).detach();
}

int InterruptSignal() { return received_signal; }

}  // namespace zelvo::cmd
