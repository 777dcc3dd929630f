#include "signals.h"

#include <signal.h>

#include <atomic>
#include <iterator>

namespace {

constexpr int kWatched[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<uint64_t> seen{0};
std::atomic<int> in_run_code{0};
std::atomic<bool> hangup_held{false};
struct sigaction previous[std::size(kWatched)];

void OnSignal(int signal, siginfo_t *info, void *context) noexcept;

// Puts the package's handler in place where another one took it over; the one found is
// the one to pass signals on to.
void Install(size_t i) noexcept {
  struct sigaction current {};
  if (sigaction(kWatched[i], nullptr, &current) != 0) return;
  if ((current.sa_flags & SA_SIGINFO) && current.sa_sigaction == OnSignal) return;
  struct sigaction ours {};
  ours.sa_sigaction = OnSignal;
  // The interpreter's SIGHUP handler jumps out of the handler: were the signal blocked
  // while it runs, it would stay blocked after the jump, and the next one never come.
  ours.sa_flags = SA_SIGINFO | SA_RESTART | (kWatched[i] == SIGHUP ? SA_NODEFER : 0);
  sigemptyset(&ours.sa_mask);
  previous[i] = current;
  sigaction(kWatched[i], &ours, nullptr);
}

// Whatever was there before takes the signal as it would have without the package.
void PassOn(size_t i, siginfo_t *info, void *context) noexcept {
  const int signal = kWatched[i];
  const struct sigaction &before = previous[i];
  if (before.sa_flags & SA_SIGINFO) {
    if (before.sa_sigaction) before.sa_sigaction(signal, info, context);
  } else if (before.sa_handler == SIG_DFL) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigaction(signal, &fallback, nullptr);
    raise(signal);
  } else if (before.sa_handler != SIG_IGN) {
    before.sa_handler(signal);
  }
}

void OnSignal(int signal, siginfo_t *info, void *context) noexcept {
  for (size_t i = 0; i < std::size(kWatched); ++i) {
    if (kWatched[i] != signal) continue;
    seen.fetch_add(1, std::memory_order_relaxed);
    if (signal == SIGHUP && in_run_code.load(std::memory_order_relaxed) > 0) {
      hangup_held.store(true, std::memory_order_relaxed);
      return;
    }
    PassOn(i, info, context);
    Install(i);
  }
}

}  // namespace

void WatchSignals() noexcept {
  for (size_t i = 0; i < std::size(kWatched); ++i) Install(i);
}

uint64_t SignalsSeen() noexcept { return seen.load(std::memory_order_relaxed); }

void EnterRunCode() noexcept { in_run_code.fetch_add(1, std::memory_order_relaxed); }

void LeaveRunCode() noexcept { in_run_code.fetch_sub(1, std::memory_order_relaxed); }

void PassOnHeldSignals() noexcept {
  if (hangup_held.exchange(false, std::memory_order_relaxed)) raise(SIGHUP);
}
