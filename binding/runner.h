// Running transfers through a libcurl multi handle on the calling thread, for
// CurlPerform (one transfer, in its own multi handle) and CurlMultiPerform (many).
#pragma once

#include "rxframe.h"

#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class Transfer;

// How long a run waits for activity before it looks at signals and aborts again.
inline constexpr int kPollMilliseconds = 100;

// One call of CurlMultiPerform: its multi handle and what each transfer came to. The
// thread's package data owns it while the call runs, and after, should a routine's EXIT
// abandon the call.
struct MultiRun {
  MultiRun() = default;
  MultiRun(const MultiRun &) = delete;
  MultiRun &operator=(const MultiRun &) = delete;
  ~MultiRun();

  CURLM *multi = nullptr;
  std::vector<Transfer *> transfers;
  std::vector<CURLcode> codes;
  std::vector<std::string> messages;
  bool lost = false;  // a stem element of a transfer could not be set
};

// Sets the error variables for a transfer that ended with code: internal error 1, or 19
// for a routine that was not there, and libcurl's pair with the message.
void ReportTransferFailure(GlobalData *gd, const Transfer &transfer, CURLcode code,
                           const std::string &message) noexcept;

// Called as each transfer ends, with its index and libcurl's result; the transfer is out
// of the multi handle by then.
using EndedFunction = void (*)(void *context, size_t index, CURLcode code) noexcept;

// Adds the prepared transfers to multi and runs them until every one has ended. A SIGINT
// or SIGTERM, or a transfer's own abort, ends what still runs with libcurl's "aborted by
// callback" (the signal goes on to the interpreter). Nothing the call needs lives on the
// call's stack but the arguments, so that a routine's EXIT, which abandons the call,
// leaves only what the transfers and the multi handle's owner hold.
void RunTransfers(CURLM *multi, Transfer *const *transfers, size_t count, EndedFunction ended, void *context) noexcept;

// One round of the transfers that are still in multi: libcurl's work, the ends it
// reports, the routines, the stops (a signal seen since the count signals, a transfer's
// own abort); then, when none of them ended and no routine ran, a wait of at most poll
// milliseconds for activity. Returns how many ended.
size_t RunRound(CURLM *multi, Transfer *const *transfers, size_t count, uint64_t signals, int poll, EndedFunction ended,
                void *context) noexcept;
