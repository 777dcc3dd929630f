// A multi handle that stays: the program adds transfers to it one at a time, and each
// wait runs them until one or more have ended. Its run (runner.h) holds the transfers from
// their CurlMultiAdd until a wait concludes them, as CurlPerform concludes a transfer;
// then they leave it, so that their handles can be set up and added again. The run is on
// the thread's stack of runs only while a wait drives it.
#pragma once

#include "handles.h"
#include "runner.h"
#include "rxframe.h"
#include "transfer.h"

#include <curl/curl.h>

#include <memory>

class MultiHandle {
 public:
  // Null when libcurl gives no multi handle or no memory is left.
  static std::unique_ptr<MultiHandle> Create(GlobalData *gd) noexcept;
  MultiHandle(const MultiHandle &) = delete;
  MultiHandle &operator=(const MultiHandle &) = delete;
  ~MultiHandle();

  CURLM *multi() const noexcept { return multi_; }
  HandleNumber number() const noexcept { return number_; }
  void set_number(HandleNumber number) noexcept { number_ = number; }
  // The transfers added and not yet concluded or removed, in the order they were added.
  Run &run() noexcept { return *run_; }

  // Idle between waits; Running while a wait drives the run; Abandoned once the code
  // that called the wait was unwound (a routine's EXIT).
  TransferState WaitState() const noexcept;
  // The run onto the thread's stack for a wait (false when no memory is left), and back.
  bool Drive() noexcept;
  void Park() noexcept;
  // Leaves an abandoned run what it still refers to: libcurl's multi handle goes with it.
  void Abandon() noexcept;

 private:
  MultiHandle(GlobalData *gd, CURLM *multi, std::unique_ptr<Run> run) noexcept;

  GlobalData *gd_;
  CURLM *multi_;
  HandleNumber number_ = 0;
  Run *run_;
  std::unique_ptr<Run> parked_;  // the run, between waits
};

// Takes a transfer out of the multi handle it was added to, as CurlMultiRemove does,
// unless a wait drives that multi handle or was abandoned: the run ends the transfer then.
void LeaveMultiHandle(GlobalData *gd, Transfer &transfer) noexcept;
