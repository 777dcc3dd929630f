/*
 * Ties one libcurl easy handle to the files, stems, routines and values it uses, and carries it
 * through a run. Prepare wipes the previous run's outcome; during the run, trouble is noted in the
 * transfer as a stop code, a reached limit or a file's write error. Conclude closes the files and
 * turns those notes into the result, then Deliver fills the output stems and returns one-time
 * streams to libcurl's defaults. That order matters, as Deliver clears streams whose files must
 * already be closed.
 */
#include "transfer.h"

#include "callbacks.h"
#include "platform.h"
#include "private_file.h"
#include "stems.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

TransferFile::~TransferFile() {
  if (file_) std::fclose(file_);
}

bool TransferFile::Open(const std::string &name, char how) noexcept {
  if (how == 'r') return Take(name, platform::OpenWithoutWaiting(name.c_str(), O_RDONLY, 0, "rb"));
  const int flags = O_WRONLY | O_CREAT | (how == 'a' ? O_APPEND : O_TRUNC);
  return Take(name, platform::OpenWithoutWaiting(name.c_str(), flags, 0666, how == 'a' ? "ab" : "wb"));
}

bool TransferFile::OpenPrivate(const std::string &name, bool append) noexcept {
  return Take(name, platform::OpenPrivateFile(name.c_str(), append));
}

// Takes ownership of opened in every case. The name is copied before anything else changes, so
// when memory runs out the holder still has its old file and name.
bool TransferFile::Take(const std::string &name, FILE *opened) noexcept {
  if (!opened) return false;
  try {
    name_ = name;
  } catch (const std::bad_alloc &) {
    std::fclose(opened);
    // Set after fclose, which may change errno itself.
    errno = ENOMEM;
    return false;
  }
  if (file_) std::fclose(file_);
  file_ = opened;
  write_error_ = 0;
  return true;
}

// A pending write error travels with the file, so that the new holder's Close still reports it.
// Without the check for itself, the file would be closed and then lost.
void TransferFile::MoveTo(TransferFile &other) noexcept {
  if (&other == this) return;
  if (other.file_) std::fclose(other.file_);
  other.file_ = file_;
  other.name_.swap(name_);
  other.write_error_ = write_error_;
  file_ = nullptr;
  write_error_ = 0;
}

size_t TransferFile::Write(const char *data, size_t length) noexcept {
  if (!file_) return 0;
  const size_t written = std::fwrite(data, 1, length, file_);
  // The first error stays, as later ones tend to follow from it; EIO stands in when the system
  // gave no reason.
  if (written != length && !write_error_) write_error_ = errno ? errno : EIO;
  return written;
}

// The earliest error wins: a write's, then the flush's, then the close's. fclose runs even after a
// failed flush, since it also frees the FILE. With no file open there is nothing to fail, so a
// second Close returns true.
bool TransferFile::Close(std::string *failure) noexcept {
  if (!file_) return true;
  int error = write_error_;
  if (std::fflush(file_) != 0 && !error) error = errno ? errno : EIO;
  if (std::fclose(file_) != 0 && !error) error = errno ? errno : EIO;
  file_ = nullptr;
  write_error_ = 0;
  if (!error) return true;
  try {
    *failure = name_ + ": " + std::strerror(error);
  } catch (const std::bad_alloc &) {
    // False with an empty text is still a failure; CloseFile then says "write failed".
    failure->clear();
  }
  return false;
}

void Stream::End() noexcept {
  std::string ignored;
  file.Close(&ignored);
  Clear();
}

void Stream::Clear() noexcept {
  kind = Kind::Default;
  // Swapping with a temporary gives the memory back, where clear() could keep a large body's
  // buffer allocated.
  std::string().swap(stem);
  std::string().swap(delimiter);
  std::string().swap(data);
  position = 0;
  count = 0;
  lost = false;
}

std::unique_ptr<Transfer> Transfer::Create(GlobalData *gd) noexcept {
  CURL *easy = curl_easy_init();
  if (!easy) return nullptr;
  std::unique_ptr<Transfer> transfer(new (std::nothrow) Transfer(gd, easy));
  // Without a Transfer nothing owns the easy handle yet.
  if (!transfer) curl_easy_cleanup(easy);
  return transfer;
}

std::unique_ptr<Transfer> Transfer::Detached(GlobalData *gd) noexcept {
  return std::unique_ptr<Transfer>(new (std::nothrow) Transfer(gd, nullptr));
}

Transfer::~Transfer() {
  // libcurl first: its clean-up may still write (a cookie jar, verbose lines) and must
  // find every value it was given alive. A transfer abandoned while it ran is still in
  // its multi handle.
  if (in_multi_) curl_multi_remove_handle(in_multi_, easy_);
  // Members are destroyed after this body ends, so the files, kept values and error buffer still
  // exist during this call.
  curl_easy_cleanup(easy_);
  if (own_multi_) curl_multi_cleanup(own_multi_);
}

void Transfer::ReleaseStreams() noexcept {
  for (Stream &each : streams_) each.End();
  std::string ignored;
  error_file_.Close(&ignored);
  for (std::string &name : routines_named_) std::string().swap(name);
}

void Transfer::Retire() noexcept {
  // libcurl first, as at the transfer's end; its multi handle stays for the run.
  if (in_multi_) curl_multi_remove_handle(in_multi_, easy_);
  in_multi_ = nullptr;
  curl_easy_cleanup(easy_);
  // Null from here on, so that the destructor's curl_easy_cleanup does nothing.
  easy_ = nullptr;
  kept_.clear();
  ReleaseStreams();
  retired_ = true;
  // Stop keeps an earlier stop's code and message, if there is one.
  Stop(CURLE_ABORTED_BY_CALLBACK, "Transfer ended by CurlCleanup");
}

CURLM *Transfer::OwnMulti() noexcept {
  // Made at first use and kept until the transfer ends, so its connection pool can serve later
  // runs. A failed curl_multi_init leaves null, and the next call tries again.
  if (!own_multi_) own_multi_ = curl_multi_init();
  return own_multi_;
}

void Transfer::FailRoutine(RoutineFailure failure, const std::string &routine) noexcept {
  // Set before the name is copied, so the kind of failure is known even when there is no memory
  // for the name.
  routine_failure_ = failure;
  try {
    failed_routine_ = routine;
  } catch (const std::bad_alloc &) {
    failed_routine_.clear();
  }
}

void Transfer::set_number(HandleNumber number) noexcept {
  number_ = number;
  // The 24 bytes hold the 20 digits of the largest 64-bit number and the final zero; number 17
  // becomes "17" with length 2.
  const int length = std::snprintf(number_text_, sizeof number_text_, "%llu", static_cast<unsigned long long>(number));
  number_length_ = length > 0 ? static_cast<size_t>(length) : 0;
}

// arguments needs room for count + 1 entries, because the number is written at arguments[count]:
// with count 2 the routine gets three. run_ must be set, as it is dereferenced here.
bool Transfer::CallRoutine(const std::string &routine, RXSTRING *arguments, size_t count, RXSTRING *returned) noexcept {
  *returned = {0, nullptr};
  // No failure is recorded here: Retire has already stopped the transfer with its own message.
  if (retired_) return false;
  if (!BeginRoutineCall(gd_, *run_)) {
    FailRoutine(RoutineFailure::Nested, routine);
    return false;
  }
  // The transfer's number, as the routine's last argument.
  arguments[count] = {number_length_, number_text_};
  if (gd_->run_flags & RUNFLAG_INTERNAL) {
    size_t bytes = 0;
    for (size_t i = 0; i < count; ++i) bytes += arguments[i].strlength;
    RxTraceInternal(gd_, "CallRoutine", "%s %ld", routine.c_str(), static_cast<long>(bytes));
  }
  SHORT rc = 0;
  const APIRET called = RexxCallBack(routine.c_str(), static_cast<LONG>(count + 1), arguments, &rc, returned);
  // Pairs with BeginRoutineCall, also when the routine could not be called.
  EndRoutineCall(gd_, *run_);
  // The routine may itself have retired this transfer. The answer is then false, yet *returned may
  // hold a result that the caller still has to release.
  if (called == 0) return !retired_;
  platform::FreeInterpreterBlock(returned->strptr);
  *returned = {0, nullptr};
  FailRoutine(RoutineFailure::Missing, routine);
  return false;
}

void Transfer::Stop(CURLcode code, const char *message) noexcept {
  // The first stop decides, so code and message belong together; Prepare clears the code for the
  // next run.
  if (stop_code_ != CURLE_OK) return;
  std::snprintf(error_buffer_, sizeof error_buffer_, "%s", message);
  stop_code_ = code;
}

bool Transfer::Keep(CURLoption option, std::shared_ptr<void> value) noexcept {
  for (auto it = kept_.begin(); it != kept_.end(); ++it) {
    if (it->first != option) continue;
    // After the swap the parameter holds the old value and lets go of it on return, when the new
    // one is already in place.
    if (value)
      it->second.swap(value);
    else
      kept_.erase(it);
    return true;
  }
  if (!value) return true;
  try {
    kept_.emplace_back(option, std::move(value));
    return true;
  } catch (const std::bad_alloc &) {
    return false;
  }
}

bool Transfer::Holds(const void *value) const noexcept {
  for (const auto &[option, kept] : kept_)
    if (kept.get() == value) return true;
  return false;
}

void Transfer::Reset() noexcept {
  // libcurl must have dropped its options by now, since they may point into what is let go here.
  kept_.clear();
  receive_limit_ = 0;
  ReleaseStreams();
  request_body_ = {};
}

bool Transfer::MayGather(size_t gathered, size_t length) noexcept {
  // A limit of 0 or less means none. With a limit of 1000 and 900 bytes gathered, 100 more still
  // fit and 101 do not; the flag then makes Conclude report the size error.
  if (receive_limit_ <= 0 || gathered + length <= static_cast<uint64_t>(receive_limit_)) return true;
  limit_reached_ = true;
  return false;
}

namespace {

using DataCallback = size_t (*)(char *data, size_t size, size_t count, void *userdata);

// What libcurl is given for a stream's data when the binding has no part in them.
enum class OwnData { Stdout, None, Stdin };

// libcurl's callbacks of a stream, by the stream's kind.
struct StreamCallbacks {
  CURLoption function_option;
  CURLoption data_option;
  DataCallback file;
  DataCallback stem;
  DataCallback routine;
  OwnData own;
  bool seeks;  // libcurl may rewind it (a redirect or an authentication round sends it again)
};

// The rows follow the order of Callback (Body, Header, Upload), because Install uses its value as
// the index; the assertion below checks their number, not their order.
constexpr StreamCallbacks kStreamCallbacks[] = {
    {CURLOPT_WRITEFUNCTION, CURLOPT_WRITEDATA, outfile_write_function, outstem_write_function, routine_write_function,
     OwnData::Stdout, false},
    {CURLOPT_HEADERFUNCTION, CURLOPT_HEADERDATA, headerfile_write_function, headerstem_write_function,
     routine_header_function, OwnData::None, false},
    {CURLOPT_READFUNCTION, CURLOPT_READDATA, file_read_function, stem_read_function, routine_read_function,
     OwnData::Stdin, true},
};
static_assert(std::size(kStreamCallbacks) == kStreamCount, "the callbacks of every stream");

void *OwnDataOf(OwnData own) noexcept {
  switch (own) {
    case OwnData::Stdout: return stdout;
    case OwnData::Stdin: return stdin;
    // Without a header function, libcurl would pass header lines on to a non-null HEADERDATA; null
    // keeps them out of the output.
    case OwnData::None: break;
  }
  return nullptr;
}

}  // namespace

// Accepts the three stream callbacks; Progress and Debug have no row in the table.
CURLcode Transfer::Install(Callback which) noexcept {
  const StreamCallbacks &callbacks = kStreamCallbacks[static_cast<size_t>(which)];
  DataCallback function = nullptr;
  switch (stream(which).kind) {
    case Stream::Kind::File: function = callbacks.file; break;
    case Stream::Kind::Stem: function = callbacks.stem; break;
    case Stream::Kind::Routine: function = callbacks.routine; break;
    case Stream::Kind::Default: break;
  }
  // A null function brings back libcurl's own, which for body and upload treats the userdata as a
  // FILE. The data option therefore has to change along with it, between this transfer and stdout
  // or stdin.
  CURLcode code = curl_easy_setopt(easy_, callbacks.function_option, function);
  if (code != CURLE_OK) return code;
  code =
      curl_easy_setopt(easy_, callbacks.data_option, function ? static_cast<void *>(this) : OwnDataOf(callbacks.own));
  if (code != CURLE_OK || !function || !callbacks.seeks) return code;
  code = curl_easy_setopt(easy_, CURLOPT_SEEKFUNCTION, upload_seek_function);
  return code != CURLE_OK ? code : curl_easy_setopt(easy_, CURLOPT_SEEKDATA, this);
}

void Transfer::Prepare(Run *run) noexcept {
  error_buffer_[0] = '\0';
  curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, error_buffer_);
  RxTraceInternal(gd_, "CurlPerform", "Set ERRORBUFFER OK");
  // An input stem is sent from its start again in each run.
  upload().position = 0;
  limit_reached_ = false;
  // A code left from the last run would make Stop ignore a new stop and Conclude report the old
  // one.
  stop_code_ = CURLE_OK;
  routine_failure_ = RoutineFailure::None;
  failed_routine_.clear();
  routines_.Reset();
  run_ = run;
}

namespace {

// Splits the gathered body, up to its first zero byte, at every whole delimiter into the
// elements 1, 2, ... of the output stem, and sets its count.
bool DeliverBody(GlobalData *gd, Stream &body) noexcept {
  RxTraceInternal(gd, "CurlPerform", "Using OUTSTEM");
  StemElements stem(body.stem);
  long count = 0;
  const std::string_view text(body.data.c_str());
  SplitAtDelimiter(text, body.delimiter,
                   [&](std::string_view line) { stem.Set(gd, ++count, line.data(), line.size()); });
  // The count is set even when an element was lost, so it covers every line found.
  return stem.SetCount(gd, count) && !stem.lost();
}

bool DeliverHeaders(GlobalData *gd, Stream &header) noexcept {
  RxTraceInternal(gd, "CurlPerform", "Using HEADERSTEM");
  // Only the count is left to set: the lines were counted into header.count as they were set.
  return StemElements(header.stem).SetCount(gd, header.count) && !header.lost;
}

// The first failure to write a transfer's file, or none.
void CloseFile(TransferFile &file, std::string *failure) noexcept {
  std::string reason;
  // The file is closed even if a failure is already noted; the one noted first stays.
  if (file.Close(&reason) || !failure->empty()) return;
  try {
    *failure = reason.empty() ? "write failed" : reason;
  } catch (const std::bad_alloc &) {
    failure->clear();
  }
}

}  // namespace

CURLcode Transfer::Conclude(CURLcode code, std::string *message) noexcept {
  // What the binding stopped, it reports: the stop's own code (libcurl's answer to the
  // stop, a write error or an abort, says less).
  if (stop_code_ != CURLE_OK) code = stop_code_;
  std::string failure;
  CloseFile(body().file, &failure);
  CloseFile(header().file, &failure);
  // The upload file was only read, so a failure to close it does not affect the result.
  std::string ignored;
  upload().file.Close(&ignored);
  try {
    // A refused write comes back from libcurl as CURLE_WRITE_ERROR, so that code gives way to the
    // real cause here. Other errors, such as a timeout, stay as they are.
    if (limit_reached_ && (code == CURLE_OK || code == CURLE_WRITE_ERROR)) {
      *message = "Maximum file size exceeded";
      return CURLE_FILESIZE_EXCEEDED;
    }
    if (!failure.empty() && (code == CURLE_OK || code == CURLE_WRITE_ERROR)) {
      *message = "Failure writing output to destination (" + failure + ")";
      return CURLE_WRITE_ERROR;
    }
    *message = error_buffer_;
  } catch (const std::bad_alloc &) {
    message->clear();
  }
  return code;
}

bool Transfer::Deliver() noexcept {
  // Retire has already released the streams and the handle.
  if (retired_) return true;
  bool delivered = body().kind != Stream::Kind::Stem || DeliverBody(gd_, body());
  // The call stands before delivered, so that the header stem is filled even after the body's
  // delivery failed.
  if (header().kind == Stream::Kind::Stem) delivered = DeliverHeaders(gd_, header()) && delivered;
  // Files and stems serve one transfer; routines serve until they are removed.
  for (Callback which : {Callback::Body, Callback::Header}) {
    // Cleared before Install, which reads the kind and so restores libcurl's default.
    if (stream(which).kind != Stream::Kind::Routine) stream(which).Clear();
    Install(which);
  }
  // Only a file ends here; an input stem keeps its text, and Prepare rewinds it.
  if (upload().kind == Stream::Kind::File) {
    upload().kind = Stream::Kind::Default;
    request_body_.kind = RequestBody::Kind::None;
    Install(Callback::Upload);
    // -1 means an unknown size; otherwise the old file's size would be announced for the next
    // upload.
    curl_easy_setopt(easy_, CURLOPT_INFILESIZE, -1L);
  }
  return delivered;
}
