// The program's routines for a transfer (WRITEFUNCTION, HEADERFUNCTION, READFUNCTION,
// XFERINFOFUNCTION, DEBUGFUNCTION). libcurl's callbacks only record what a routine is to
// get: a routine is never called from inside libcurl, where an EXIT in it, which never
// returns to C, would leave libcurl inside a callback for good. The run calls the
// routines between its rounds of curl_multi_perform (Serve), and once more as the
// transfer ends (Finish).
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

class Transfer;

class RoutineCalls {
 public:
  // Before each transfer: nothing waits.
  void Reset() noexcept;

  // From libcurl's callbacks. Received body bytes or a header line (without its line
  // end) wait for their routine; the result is what the callback returns (0 once a
  // routine has said to stop, or when no memory is left).
  size_t Received(bool header, const char *data, size_t length, size_t returned) noexcept;
  // The next piece of the upload: what the routine gave, or a pause until it has.
  size_t Read(char *buffer, size_t most) noexcept;
  // libcurl seeks the upload to offset (a resumed upload skips what the server has):
  // the bytes up to it are dropped from what the routine gives. False when offset lies
  // before what libcurl already took, which a routine cannot give again.
  bool SeekUpload(curl_off_t offset) noexcept;
  // The progress to report: 0 to go on, 1 once the routine has said to stop.
  int Progress(const curl_off_t numbers[4]) noexcept;
  void Debug(curl_infotype type, const char *data, size_t size) noexcept;

  // The body bytes received for the body routine so far.
  curl_off_t body_received() const noexcept { return body_received_; }

  // From the run, outside libcurl: calls the routines for what waits, in the order it
  // came, and resumes a paused upload, and a body paused while chunks waited. True when
  // there was anything to do.
  bool Serve(Transfer &transfer) noexcept;
  // As the transfer ends: what still waits, and a line-mode body's last line.
  void Finish(Transfer &transfer) noexcept;

 private:
  struct Record {
    enum class Kind { Body, Header, Debug } kind;
    curl_infotype type;
    std::string data;
  };
  bool ServeRecord(Transfer &transfer, const Record &record) noexcept;
  bool GiveLines(Transfer &transfer, const std::string &data) noexcept;
  void ServeUpload(Transfer &transfer) noexcept;
  // The progress routine gets new numbers at most every kProgressInterval, and the
  // last numbers as the transfer ends (final).
  bool ServeProgress(Transfer &transfer, bool final) noexcept;
  static constexpr std::chrono::milliseconds kProgressInterval{20};

  // Body chunks wait at most this many at a time: libcurl decodes a compressed body
  // into as many chunks as it can in one step, so more pause the transfer until the
  // routine has had them. What libcurl held back while paused is all taken as it
  // resumes: pausing again would have it copy the rest once more for every few chunks.
  static constexpr size_t kMostWaitingChunks = 4;
  // The longest line a line-mode routine gets: a longer one comes in pieces this long.
  static constexpr size_t kLongestLine = 1 << 20;

  std::vector<Record> waiting_;
  size_t body_waiting_ = 0;
  bool body_paused_ = false;
  bool resuming_ = false;
  curl_off_t body_received_ = 0;
  std::string lines_;    // a line-mode body's unfinished line
  size_t searched_ = 0;  // where in it the search for the delimiter goes on
  bool stopped_writing_ = false;
  bool stopped_progress_ = false;
  // The upload: libcurl's request (0: none), and the routine's answer to it.
  size_t read_request_ = 0;
  bool read_answered_ = false;
  std::string read_piece_;
  size_t read_offset_ = 0;
  bool read_abort_ = false;
  curl_off_t read_given_ = 0;  // the bytes libcurl took
  curl_off_t read_skip_ = 0;   // the bytes still to drop before libcurl takes more
  // The progress last recorded, whether the routine has had it, and when it last did.
  curl_off_t progress_[4] = {0, 0, 0, 0};
  bool progress_new_ = false;
  std::chrono::steady_clock::time_point progress_called_{};
};
