/*
 * Keeps what libcurl hands its callbacks and gives it to the program's REXX routines later, when
 * the run asks. Received and Debug copy bytes into one list in arrival order, while Read and
 * Progress leave a request or new numbers in fields. Serve, called between libcurl's rounds, works
 * through the list, reports progress and fetches the next upload piece. A callback that must wait
 * returns a pause, which Serve lifts with curl_easy_pause once the routine has done its part. A
 * routine's refusal of data, progress or upload is kept in a flag, so that later callbacks tell
 * libcurl to stop.
 */
#include "routines.h"

#include "platform.h"
#include "transfer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Whether a routine's answer to length bytes it was given says to go on: nothing, or
// that length.
bool GoesOn(const RXSTRING &returned, size_t length) noexcept {
  // Nothing differs from the empty string: a null strptr goes on, while an empty answer matches no
  // number and stops. The text must match digit for digit, so for 10 bytes "10" goes on and "010"
  // stops.
  if (!returned.strptr) return true;
  char digits[24];
  const int written = std::snprintf(digits, sizeof digits, "%zu", length);
  return returned.strlength == static_cast<size_t>(written) &&
         std::memcmp(returned.strptr, digits, returned.strlength) == 0;
}

// Gives a routine one piece of data; false when it says to stop or cannot be called.
bool GivePiece(Transfer &transfer, const std::string &routine, const char *data, size_t length) noexcept {
  RXSTRING arguments[2] = {{length, const_cast<char *>(data)}, {0, nullptr}};
  RXSTRING returned;
  if (!transfer.CallRoutine(routine, arguments, 1, &returned)) return false;
  // GoesOn reads the interpreter's block, so the answer is judged before the block is freed.
  const bool go_on = GoesOn(returned, length);
  platform::FreeInterpreterBlock(returned.strptr);
  return go_on;
}

// Null marks a type without a name here. Debug drops such data, so the strlen in ServeRecord does
// not meet null.
const char *DebugKind(curl_infotype type) noexcept {
  switch (type) {
    case CURLINFO_TEXT: return "TEXT";
    case CURLINFO_HEADER_IN: return "HEADER_IN";
    case CURLINFO_HEADER_OUT: return "HEADER_OUT";
    case CURLINFO_DATA_IN: return "DATA_IN";
    case CURLINFO_DATA_OUT: return "DATA_OUT";
    case CURLINFO_SSL_DATA_IN: return "SSL_DATA_IN";
    case CURLINFO_SSL_DATA_OUT: return "SSL_DATA_OUT";
    default: return nullptr;
  }
}

}  // namespace

void RoutineCalls::Reset() noexcept {
  waiting_.clear();
  body_waiting_ = 0;
  body_paused_ = false;
  body_received_ = 0;
  lines_.clear();
  searched_ = 0;
  // Left set, these would make the next transfer's first callback return 0 from Received or 1 from
  // Progress, which ends it at once.
  stopped_writing_ = stopped_progress_ = false;
  read_request_ = 0;
  read_answered_ = read_abort_ = false;
  read_piece_.clear();
  read_offset_ = 0;
  read_given_ = read_skip_ = 0;
  progress_new_ = false;
  progress_called_ = {};
}

// Copies the bytes, since libcurl's buffer is good only during the callback. The caller passes the
// count to return because a header arrives here without its line end, while libcurl must see the
// whole line accepted.
size_t RoutineCalls::Received(bool header, const char *data, size_t length, size_t returned) noexcept {
  if (stopped_writing_) return 0;
  // With four body chunks waiting, the next one is refused before anything is recorded: libcurl
  // keeps it and delivers it again, so storing it too would give it to the routine twice. Headers
  // neither count toward the limit nor are held back by it.
  if (!header && !resuming_ && body_waiting_ >= kMostWaitingChunks) {
    body_paused_ = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  try {
    waiting_.push_back({header ? Record::Kind::Header : Record::Kind::Body, CURLINFO_TEXT, std::string(data, length)});
  } catch (const std::bad_alloc &) {
    return 0;
  }
  if (!header) {
    ++body_waiting_;
    body_received_ += static_cast<curl_off_t>(length);
  }
  return returned;
}

// With no answer ready, this leaves a request and pauses; ServeUpload fills read_piece_ and
// resumes, and the next call copies from the piece, over several calls when most is smaller than
// what is left.
size_t RoutineCalls::Read(char *buffer, size_t most) noexcept {
  for (;;) {
    if (!read_answered_) {
      // Zero stands for no request, so a call with most 0 still asks for 1 byte.
      read_request_ = most ? most : 1;
      return CURL_READFUNC_PAUSE;
    }
    if (read_abort_) return CURL_READFUNC_ABORT;
    const size_t left = read_piece_.size() - read_offset_;
    // The bytes before where libcurl sought are dropped, not given.
    const bool skipping = read_skip_ > 0 && left > 0;
    // With read_skip_ 10 and a piece of 4 bytes, all 4 are dropped, 6 remain to skip and the loop
    // asks for another piece. If that has 8 bytes, 6 are dropped and the next pass copies the
    // other 2.
    const size_t given = skipping ? static_cast<size_t>(std::min<curl_off_t>(read_skip_, static_cast<curl_off_t>(left)))
                                  : std::min(left, most);
    if (skipping)
      read_skip_ -= static_cast<curl_off_t>(given);
    else
      std::memcpy(buffer, read_piece_.data() + read_offset_, given);
    read_offset_ += given;
    // A piece libcurl has taken whole asks the routine for the next; the empty piece ends
    // the upload and stays the answer.
    if (read_offset_ == read_piece_.size() && given > 0) {
      read_answered_ = false;
      read_piece_.clear();
      read_offset_ = 0;
    }
    if (skipping) continue;
    read_given_ += static_cast<curl_off_t>(given);
    return given;
  }
}

// Only notes the distance; Read drops the bytes as pieces arrive. With nothing taken yet and
// offset 100, the routine's first 100 bytes are not sent.
bool RoutineCalls::SeekUpload(curl_off_t offset) noexcept {
  if (offset < read_given_) return false;
  read_skip_ = offset - read_given_;
  return true;
}

int RoutineCalls::Progress(const curl_off_t numbers[4]) noexcept {
  if (stopped_progress_) return 1;
  // Only a change marks the numbers as new, so the same four repeated by libcurl cause no further
  // routine call.
  for (int i = 0; i < 4; ++i) {
    if (progress_[i] == numbers[i]) continue;
    progress_[i] = numbers[i];
    progress_new_ = true;
  }
  return 0;
}

void RoutineCalls::Debug(curl_infotype type, const char *data, size_t size) noexcept {
  if (!DebugKind(type)) return;
  // Without memory the debug record is dropped and the transfer goes on, whereas a body chunk that
  // cannot be stored ends it.
  try {
    waiting_.push_back({Record::Kind::Debug, type, std::string(data, size)});
  } catch (const std::bad_alloc &) {
  }
}

// With delimiter "--" and data "ab--cd-", the routine gets "ab", and "cd-" stays with searched_ at
// 2, so a "-" arriving next completes the delimiter. The delimiter must not be empty, or the
// search would match in one place forever; ServeRecord sees to that.
bool RoutineCalls::GiveLines(Transfer &transfer, const std::string &data) noexcept {
  const Stream &body = transfer.body();
  const std::string &delimiter = body.delimiter;
  try {
    lines_.append(data);
  } catch (const std::bad_alloc &) {
    return false;
  }
  // The search goes on where the last one ended, so a long line costs linear time.
  size_t start = 0;
  for (size_t end; (end = lines_.find(delimiter, searched_)) != std::string::npos;
       start = searched_ = end + delimiter.size()) {
    if (!GivePiece(transfer, transfer.routine(Callback::Body), lines_.data() + start, end - start)) return false;
  }
  // A delimiter may still begin in the unfinished line's last bytes.
  while (lines_.size() - start >= kLongestLine + delimiter.size() - 1) {
    if (!GivePiece(transfer, transfer.routine(Callback::Body), lines_.data() + start, kLongestLine)) return false;
    start += kLongestLine;
  }
  lines_.erase(0, start);
  searched_ = lines_.size() >= delimiter.size() ? lines_.size() - delimiter.size() + 1 : 0;
  return true;
}

// False comes only from a body or header routine and makes Serve stop the transfer. Data whose
// stream is not a routine is dropped and counts as served.
bool RoutineCalls::ServeRecord(Transfer &transfer, const Record &record) noexcept {
  switch (record.kind) {
    case Record::Kind::Body: {
      const Stream &body = transfer.body();
      if (body.kind != Stream::Kind::Routine) return true;
      return body.delimiter.empty()
                 ? GivePiece(transfer, transfer.routine(Callback::Body), record.data.data(), record.data.size())
                 : GiveLines(transfer, record.data);
    }
    case Record::Kind::Header: {
      const Stream &header = transfer.header();
      if (header.kind != Stream::Kind::Routine) return true;
      return GivePiece(transfer, transfer.routine(Callback::Header), record.data.data(), record.data.size());
    }
    case Record::Kind::Debug: {
      if (transfer.routine(Callback::Debug).empty()) return true;
      const char *kind = DebugKind(record.type);
      RXSTRING arguments[3] = {{std::strlen(kind), const_cast<char *>(kind)},
                               {record.data.size(), const_cast<char *>(record.data.data())},
                               {0, nullptr}};
      RXSTRING returned;
      if (!transfer.CallRoutine(transfer.routine(Callback::Debug), arguments, 2, &returned)) {
        // The debug routine's answer is freed unread, so it cannot stop the transfer; only a call
        // that could not be made does.
        transfer.Stop(CURLE_ABORTED_BY_CALLBACK, "Callback aborted");
        return true;
      }
      platform::FreeInterpreterBlock(returned.strptr);
      return true;
    }
  }
  return true;
}

void RoutineCalls::ServeUpload(Transfer &transfer) noexcept {
  char digits[24];
  const int written = std::snprintf(digits, sizeof digits, "%zu", read_request_);
  RXSTRING arguments[2] = {{static_cast<size_t>(written), digits}, {0, nullptr}};
  RXSTRING returned;
  read_piece_.clear();
  read_offset_ = 0;
  if (!transfer.CallRoutine(transfer.routine(Callback::Upload), arguments, 1, &returned)) {
    read_abort_ = true;
  } else {
    // Nothing, or the empty string, ends the upload; more than libcurl can take stops it.
    const size_t length = returned.strptr ? returned.strlength : 0;
    // After a request for 100 bytes, 100 are taken and 101 abort the upload. None leaves an empty
    // piece, for which Read returns 0, libcurl's sign for the end of the data.
    read_abort_ = length > read_request_;
    if (!read_abort_ && length) {
      try {
        read_piece_.assign(returned.strptr, length);
      } catch (const std::bad_alloc &) {
        read_abort_ = true;
      }
    }
    platform::FreeInterpreterBlock(returned.strptr);
  }
  // The answer is in place and the request cleared before the resume, so that a Read coming from
  // inside curl_easy_pause finds the piece, and a new request it leaves is not wiped out.
  read_answered_ = true;
  read_request_ = 0;
  curl_easy_pause(transfer.easy(), CURLPAUSE_CONT);
}

// True means the routine was called. Numbers that come within the interval stay marked as new, so
// a later call reports them, at the latest the final one, which ignores the interval.
bool RoutineCalls::ServeProgress(Transfer &transfer, bool final) noexcept {
  if (!progress_new_ || transfer.routine(Callback::Progress).empty()) return false;
  const auto now = std::chrono::steady_clock::now();
  if (!final && now - progress_called_ < kProgressInterval) return false;
  progress_called_ = now;
  progress_new_ = false;
  char text[4][24];
  RXSTRING arguments[5];
  for (int i = 0; i < 4; ++i) {
    const int written = std::snprintf(text[i], sizeof text[i], "%lld", static_cast<long long>(progress_[i]));
    arguments[i] = {static_cast<size_t>(written), text[i]};
  }
  RXSTRING returned;
  // Nothing, or 0, goes on.
  bool go_on = transfer.CallRoutine(transfer.routine(Callback::Progress), arguments, 4, &returned);
  // Only the single character 0 matches: "00" or an empty string stops the transfer.
  go_on = go_on && (!returned.strptr || (returned.strlength == 1 && returned.strptr[0] == '0'));
  platform::FreeInterpreterBlock(returned.strptr);
  if (!go_on) {
    stopped_progress_ = true;
    transfer.Stop(CURLE_ABORTED_BY_CALLBACK, "Callback aborted");
  }
  return true;
}

bool RoutineCalls::Serve(Transfer &transfer) noexcept {
  bool served = false;
  // Records taken one at a time from the front, so that a routine's EXIT leaves the
  // list whole for the transfer's end.
  size_t next = 0;
  for (; next < waiting_.size() && !stopped_writing_; ++next) {
    served = true;
    const Record &record = waiting_[next];
    if (!ServeRecord(transfer, record) && record.kind != Record::Kind::Debug) {
      stopped_writing_ = true;
      transfer.Stop(CURLE_WRITE_ERROR, "Failure writing output to destination");
    }
  }
  // After a stop, next has also passed the refused record, and the records behind it are discarded
  // unseen.
  waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(next));
  if (stopped_writing_) waiting_.clear();
  // Counted afresh, since the records just removed were of mixed kinds and only body chunks count
  // toward the limit.
  body_waiting_ = 0;
  for (const Record &record : waiting_) body_waiting_ += record.kind == Record::Kind::Body;
  if (body_paused_ && body_waiting_ < kMostWaitingChunks) {
    body_paused_ = false;
    served = true;
    // While this is set, Received takes chunks beyond the limit, as libcurl may deliver held data
    // from inside curl_easy_pause. CURLPAUSE_CONT lifts both directions: an upload still without
    // an answer just pauses again in Read.
    resuming_ = true;
    curl_easy_pause(transfer.easy(), CURLPAUSE_CONT);
    resuming_ = false;
  }
  // ServeProgress stands left of the || so that it runs even when served is already true.
  served = ServeProgress(transfer, false) || served;
  if (read_request_ && !read_answered_) {
    served = true;
    ServeUpload(transfer);
  }
  return served;
}

void RoutineCalls::Finish(Transfer &transfer) noexcept {
  // This goes first because the waiting records may complete the last line, or stop the transfer,
  // which then gets no final progress call.
  Serve(transfer);
  if (!transfer.stopped()) ServeProgress(transfer, true);
  const Stream &body = transfer.body();
  // With delimiter "--", a body "a--b" leaves "b" to give here, while "a--" leaves nothing, so no
  // empty last line is given.
  if (!stopped_writing_ && body.kind == Stream::Kind::Routine && !body.delimiter.empty() && !lines_.empty()) {
    if (!GivePiece(transfer, transfer.routine(Callback::Body), lines_.data(), lines_.size()))
      transfer.Stop(CURLE_WRITE_ERROR, "Failure writing output to destination");
  }
  lines_.clear();
}
