/*
 * Drives transfers through a libcurl multi handle in rounds on the calling thread until none is
 * left. A transfer's in_multi() value is the shared state: it is set after a successful add and
 * cleared at its end, and each round skips transfers whose value differs from its multi handle.
 * Ends come from libcurl's messages or from a stop, and both take the same path out, so a transfer
 * that was added is reported once.
 */
#include "runner.h"

#include "errors.h"
#include "signals.h"
#include "transfer.h"

namespace {

// The routines get what still waits, then the transfer leaves the multi handle and ends.
void End(CURLM *multi, Transfer *transfer, size_t index, CURLcode code, EndedFunction ended, void *context) noexcept {
  transfer->routines().Finish(*transfer);
  curl_multi_remove_handle(multi, transfer->easy());
  transfer->set_in_multi(nullptr);
  ended(context, index, code);
}

}  // namespace

MultiRun::~MultiRun() { curl_multi_cleanup(multi); }

void ReportTransferFailure(GlobalData *gd, const Transfer &transfer, CURLcode code,
                           const std::string &message) noexcept {
  if (transfer.missing_routine().empty())
    LARIAT_RAISE(gd, Error::CurlError);
  else
    LARIAT_RAISE_NAMED(gd, Error::MissingRoutine, transfer.missing_routine());
  SetCURLError(gd, code, message.c_str());
}

void RunTransfers(CURLM *multi, Transfer *const *transfers, size_t count, EndedFunction ended, void *context) noexcept {
  WatchSignals();
  // Counted before any transfer is added, so a signal during the adding also stops the run.
  const uint64_t signals = SignalsSeen();
  size_t running = 0;
  for (size_t i = 0; i < count; ++i) {
    // A transfer that cannot be added ends here and stays out of running, which would otherwise
    // never reach 0.
    if (!multi || curl_multi_add_handle(multi, transfers[i]->easy()) != CURLM_OK) {
      ended(context, i, CURLE_OUT_OF_MEMORY);
      continue;
    }
    transfers[i]->set_in_multi(multi);
    ++running;
  }
  while (running > 0) running -= RunRound(multi, transfers, count, signals, kPollMilliseconds, ended, context);
}

size_t RunRound(CURLM *multi, Transfer *const *transfers, size_t count, uint64_t signals, int poll, EndedFunction ended,
                void *context) noexcept {
  size_t ended_now = 0;
  int still = 0;
  const CURLMcode performed = curl_multi_perform(multi, &still);
  int queued = 0;
  while (CURLMsg *message = curl_multi_info_read(multi, &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    for (size_t i = 0; i < count; ++i) {
      if (transfers[i]->easy() != message->easy_handle || transfers[i]->in_multi() != multi) continue;
      // The result is passed by value because removing the handle invalidates message.
      End(multi, transfers[i], i, message->data.result, ended, context);
      ++ended_now;
      break;
    }
  }
  // The routines run here, outside libcurl, between its rounds.
  bool served = false;
  // Serve stands left of || so that one transfer's work doesn't short-circuit the others'.
  for (size_t i = 0; i < count; ++i)
    if (transfers[i]->in_multi() == multi) served = transfers[i]->routines().Serve(*transfers[i]) || served;
  const bool interrupted = SignalsSeen() != signals;
  bool running = false;
  for (size_t i = 0; i < count; ++i) {
    Transfer *transfer = transfers[i];
    if (transfer->in_multi() != multi) continue;
    if (interrupted) transfer->Stop(CURLE_ABORTED_BY_CALLBACK, "Operation interrupted by a signal");
    if (performed != CURLM_OK) transfer->Stop(CURLE_ABORTED_BY_CALLBACK, curl_multi_strerror(performed));
    if (!transfer->stopped()) {
      running = true;
      continue;
    }
    End(multi, transfer, i, transfer->stop_code(), ended, context);
    ++ended_now;
  }
  if (running && !served && ended_now == 0) curl_multi_poll(multi, nullptr, 0, poll, nullptr);
  // With three running and one ended, this returns 1 and the caller goes on with two.
  return ended_now;
}
