// A multi handle that stays: the program adds transfers to it one at a time, and each
// wait runs them until one or more have ended. An ended transfer is concluded as
// CurlPerform concludes it and leaves the multi handle, so that its handle can be set up
// and added again.
#pragma once

#include "handles.h"
#include "rxframe.h"
#include "transfer.h"

#include <curl/curl.h>

#include <memory>
#include <vector>

class MultiHandle {
 public:
  // Null when libcurl gives no multi handle.
  static std::unique_ptr<MultiHandle> Create() noexcept;
  MultiHandle(const MultiHandle &) = delete;
  MultiHandle &operator=(const MultiHandle &) = delete;
  ~MultiHandle();

  CURLM *multi() const noexcept { return multi_; }
  HandleNumber number() const noexcept { return number_; }
  void set_number(HandleNumber number) noexcept { number_ = number; }
  // The transfers added and not yet ended or removed, in the order they were added.
  std::vector<HandleNumber> &members() noexcept { return members_; }

  // Idle between waits; Busy for a call from a routine that its wait called; Abandoned
  // once a routine's EXIT left its wait behind.
  TransferState WaitState() const noexcept;
  void set_wait_frame(const void *frame) noexcept { wait_frame_ = frame; }

 private:
  explicit MultiHandle(CURLM *multi) noexcept : multi_(multi) {}

  CURLM *multi_;
  HandleNumber number_ = 0;
  std::vector<HandleNumber> members_;
  const void *wait_frame_ = nullptr;
};

// Takes a transfer that is in a multi handle out of it before the transfer ends: as
// CurlMultiRemove does, or, after its wait was abandoned, only out of libcurl's multi
// handle. False, with nothing done, while that multi handle waits.
bool LeaveMultiHandle(GlobalData *gd, Transfer &transfer) noexcept;
