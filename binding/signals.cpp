/*
 * Counts SIGINT and SIGTERM and hands each on to the handler found at installation. WatchSignals
 * installs once per process; a transfer can compare two readings of SignalsSeen to notice a
 * signal. The handlers share only an atomic counter and the saved actions.
 */
#include "signals.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <iterator>

namespace {

constexpr int kWatched[] = {SIGINT, SIGTERM};

std::atomic<uint64_t> seen{0};
struct sigaction previous[std::size(kWatched)];
pthread_once_t installed = PTHREAD_ONCE_INIT;

// Whatever was there before takes the signal as it would have without the package.
void PassOn(int signal, siginfo_t *info, void *context) noexcept {
  for (size_t i = 0; i < std::size(kWatched); ++i) {
    if (kWatched[i] != signal) continue;
    const struct sigaction &before = previous[i];
    if (before.sa_flags & SA_SIGINFO) {
      if (before.sa_sigaction) before.sa_sigaction(signal, info, context);
    } else if (before.sa_handler == SIG_DFL) {
      struct sigaction fallback {};
      fallback.sa_handler = SIG_DFL;
      // The signal is blocked while its handler runs, so the raise takes effect on return, with
      // the default action in place. This also removes the package's handler.
      sigaction(signal, &fallback, nullptr);
      raise(signal);
    } else if (before.sa_handler != SIG_IGN) {
      before.sa_handler(signal);
    }
  }
}

void OnSignal(int signal, siginfo_t *info, void *context) noexcept {
  seen.fetch_add(1, std::memory_order_relaxed);
  PassOn(signal, info, context);
}

void Install() noexcept {
  for (size_t i = 0; i < std::size(kWatched); ++i) {
    struct sigaction ours {};
    ours.sa_sigaction = OnSignal;
    ours.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&ours.sa_mask);
    sigaction(kWatched[i], &ours, &previous[i]);
  }
}

}  // namespace

void WatchSignals() noexcept { pthread_once(&installed, Install); }

uint64_t SignalsSeen() noexcept { return seen.load(std::memory_order_relaxed); }
