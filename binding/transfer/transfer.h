// A transfer: one easy handle and everything it uses. Every value the binding makes for
// libcurl (files, copied texts, string lists, form chains, the input stem, a MIME
// structure) belongs to the transfer that was given it, and so do the stems that receive
// its body and header lines and libcurl's error text buffer. The transfer is the
// userdata of every callback libcurl makes for it; it ends with its handle (CurlCleanup,
// or the end of the thread's package data), except that a run holding it keeps the
// retired rest until the run goes (runner.h).
#pragma once

#include "handles.h"
#include "routines.h"
#include "runner.h"
#include "rxframe.h"

#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A file the binding opened for a transfer, with what is needed to tell the program that
// data could not be written to it.
class TransferFile {
 public:
  TransferFile() = default;
  TransferFile(const TransferFile &) = delete;
  TransferFile &operator=(const TransferFile &) = delete;
  ~TransferFile();

  // Opens name to read ('r'), or to write, truncated ('w') or appended to ('a'); false
  // (errno set) when it cannot be opened. A FIFO is never waited for: one that nothing
  // reads is refused for writing.
  bool Open(const std::string &name, char how) noexcept;
  // For a file that may hold secrets: made for the owner alone.
  bool OpenPrivate(const std::string &name, bool append) noexcept;
  FILE *get() const noexcept { return file_; }
  const std::string &name() const noexcept { return name_; }
  explicit operator bool() const noexcept { return file_ != nullptr; }
  // Hands the open file over to another holder (this one is then empty).
  void MoveTo(TransferFile &other) noexcept;

  // Writes for libcurl; a short write is remembered with the system's reason.
  size_t Write(const char *data, size_t length) noexcept;
  // Closes the file. False when any data could not be written (at a write, the final
  // flush or the close), with "name: reason" in *failure.
  bool Close(std::string *failure) noexcept;

 private:
  bool Take(const std::string &name, FILE *opened) noexcept;

  FILE *file_ = nullptr;
  std::string name_;
  int write_error_ = 0;
};

// libcurl's callbacks that a routine of the program's can be; the first three are the
// transfer's streams.
enum class Callback : uint8_t { Body, Header, Upload, Progress, Debug };
inline constexpr size_t kStreamCount = 3;
inline constexpr size_t kCallbackCount = 5;

struct RoutineOption {
  CURLoption option;
  Callback callback;
};

// libcurl's options that name a routine, by the callback each sets.
inline constexpr RoutineOption kRoutineOptions[] = {
    {CURLOPT_WRITEFUNCTION, Callback::Body},  {CURLOPT_HEADERFUNCTION, Callback::Header},
    {CURLOPT_READFUNCTION, Callback::Upload}, {CURLOPT_XFERINFOFUNCTION, Callback::Progress},
    {CURLOPT_DEBUGFUNCTION, Callback::Debug},
};
static_assert(std::size(kRoutineOptions) == kCallbackCount, "one option for every callback");

// One end of a transfer's data: where the received body or header lines go, or where the
// upload comes from. A file or a stem serves one transfer, a routine (named in the
// transfer's slot of the stream's callback) every transfer until it is removed.
struct Stream {
  enum class Kind { Default, File, Stem, Routine } kind = Kind::Default;
  TransferFile file;
  std::string stem;       // an output stem's name, ending in "."
  std::string delimiter;  // the body's line delimiter (a stem's, or a routine's line mode)
  std::string data;       // the body gathered for the output stem, or the input stem's elements joined
  size_t position = 0;    // how much of an input stem libcurl has read
  long count = 0;         // header lines set so far
  bool lost = false;      // a header line that could not be set

  // Back to libcurl's own destination or source; the file is closed, what it failed to
  // write forgotten.
  void End() noexcept;
  // The same, for a stream whose file is closed already.
  void Clear() noexcept;
};

// The request body as far as libcurl's size of it matters. It has one source at a time:
// POST fields (bytes the transfer holds, or libcurl's copy of them) or an input stem,
// whose length no size option may change; a stream (a file or a routine), whose size a
// program may announce by libcurl's name for the option; or a form.
struct RequestBody {
  enum class Kind { None, Fields, Stem, Stream, Form } kind = Kind::None;
  curl_off_t length = -1;     // Fields and Stem: their bytes
  curl_off_t announced = -1;  // the size set by libcurl's name, for a stream set before or after it

  bool held() const noexcept { return kind == Kind::Fields || kind == Kind::Stem; }
};

// Where a transfer stands for a call of the program's: not in a run; held by a run that
// goes on (from the moment a function takes it until the run returns); or held by a run
// that the program unwound (an EXIT in a routine of another program file, or a signal
// the interpreter leaves a routine for).
enum class TransferState { Idle, Running, Abandoned };

// Why a routine of the transfer's could not be called.
enum class RoutineFailure { None, Missing, Nested };

class Transfer {
 public:
  // A new transfer with a new easy handle; null when libcurl gives none.
  static std::unique_ptr<Transfer> Create(GlobalData *gd) noexcept;
  // A transfer without a handle, for calls given the null handle: libcurl refuses every
  // option set on it, and nothing set on it outlives it.
  static std::unique_ptr<Transfer> Detached(GlobalData *gd) noexcept;
  // A new transfer with a copy of the original's easy handle and of every value of its
  // options, but for the files it opened and the stems that would receive its next
  // transfer; null when libcurl gives no copy.
  static std::unique_ptr<Transfer> Copy(const Transfer &original) noexcept;
  Transfer(const Transfer &) = delete;
  Transfer &operator=(const Transfer &) = delete;
  ~Transfer();

  CURL *easy() const noexcept { return easy_; }
  GlobalData *gd() const noexcept { return gd_; }
  HandleNumber number() const noexcept { return number_; }
  void set_number(HandleNumber number) noexcept;
  Run *run() const noexcept { return run_; }
  void set_run(Run *run) noexcept { run_ = run; }
  TransferState State() const noexcept {
    if (!run_) return TransferState::Idle;
    return run_->abandoned ? TransferState::Abandoned : TransferState::Running;
  }
  // CurlCleanup while a run holds the transfer: the easy handle, its connection, files,
  // stems and kept values are released at once, and the run ends the transfer by abort.
  void Retire() noexcept;
  bool retired() const noexcept { return retired_; }
  // The multi handle the transfer was added to (0: none).
  HandleNumber multi_handle() const noexcept { return multi_handle_; }
  void set_multi_handle(HandleNumber number) noexcept { multi_handle_ = number; }
  // The share libcurl's handle uses (null: none), for its copies; CurlReset keeps it, as
  // libcurl does.
  void set_share(CURLSH *share) noexcept { share_ = share; }

  // Keeps a value that libcurl refers to for an option, in place of what the option kept
  // before (a null value just lets go of that). False when no memory is left.
  bool Keep(CURLoption option, std::shared_ptr<void> value) noexcept;
  // Whether the transfer keeps value for libcurl.
  bool Holds(const void *value) const noexcept;
  // libcurl's options are its defaults again (CurlReset): the transfer refers to nothing
  // kept, and its files, stems and routines are gone.
  void Reset() noexcept;

  Stream &stream(Callback which) noexcept { return streams_[static_cast<size_t>(which)]; }
  Stream &body() noexcept { return stream(Callback::Body); }
  Stream &header() noexcept { return stream(Callback::Header); }
  Stream &upload() noexcept { return stream(Callback::Upload); }
  RequestBody &request_body() noexcept { return request_body_; }
  TransferFile &error_file() noexcept { return error_file_; }
  // The name of the program's routine for a callback (empty: none; a stream's routine
  // serves while the stream's kind is Routine).
  std::string &routine(Callback which) noexcept { return routines_named_[static_cast<size_t>(which)]; }

  // Calls a routine of the program's with the arguments and the transfer's number after
  // them. False when it could not be called (it is not there, or routine calls are
  // nested too deep; the transfer's end names the routine) or when CurlCleanup ended the
  // transfer meanwhile: the transfer is then to stop. *returned is the routine's result
  // (null when it returned nothing), the caller's to release.
  bool CallRoutine(const std::string &routine, RXSTRING *arguments, size_t count, RXSTRING *returned) noexcept;
  RoutineFailure routine_failure() const noexcept { return routine_failure_; }
  const std::string &failed_routine() const noexcept { return failed_routine_; }
  // Stops the running transfer: it ends with code and this message.
  void Stop(CURLcode code, const char *message) noexcept;
  bool stopped() const noexcept { return stop_code_ != CURLE_OK; }
  CURLcode stop_code() const noexcept { return stop_code_; }
  RoutineCalls &routines() noexcept { return routines_; }

  // libcurl's option for received bytes as this binding sets it: MAXFILESIZE.
  void set_receive_limit(curl_off_t limit) noexcept { receive_limit_ = limit; }
  // Whether a stem may take length more bytes; past the limit the transfer is stopped.
  bool MayGather(size_t gathered, size_t length) noexcept;

  // Sets libcurl's options for where the body or the header lines go, or where the upload
  // comes from, after the stream changed.
  CURLcode Install(Callback stream) noexcept;

  // Before a transfer: the error buffer registered and emptied, an input stem rewound,
  // the run that holds it remembered.
  void Prepare(Run *run) noexcept;
  // The multi handle the transfer is in while it runs (its own for CurlPerform).
  CURLM *OwnMulti() noexcept;
  void set_in_multi(CURLM *multi) noexcept { in_multi_ = multi; }
  CURLM *in_multi() const noexcept { return in_multi_; }
  // After a transfer with libcurl's result: closes the transfer's files and returns the
  // result to report (a failed write to a file, or a stem past its limit, replace a
  // success) with its message in *message.
  CURLcode Conclude(CURLcode code, std::string *message) noexcept;
  // Then delivers into the output and header stems (false when an element could not be set)
  // and puts the stream options back to libcurl's defaults.
  [[nodiscard]] bool Deliver() noexcept;

  const char *error_text() const noexcept { return error_buffer_; }

 private:
  Transfer(GlobalData *gd, CURL *easy) noexcept : gd_(gd), easy_(easy) {}
  void FailRoutine(RoutineFailure failure, const std::string &routine) noexcept;
  // Closes the files and empties the stems and routines of the streams.
  void ReleaseStreams() noexcept;

  GlobalData *gd_;
  CURL *easy_;
  CURLM *own_multi_ = nullptr;
  CURLM *in_multi_ = nullptr;
  HandleNumber number_ = 0;
  // The number as the text every routine call passes last, made once.
  char number_text_[24] = "0";
  size_t number_length_ = 1;
  HandleNumber multi_handle_ = 0;
  CURLSH *share_ = nullptr;
  Run *run_ = nullptr;
  bool retired_ = false;
  std::string routines_named_[kCallbackCount];
  RoutineFailure routine_failure_ = RoutineFailure::None;
  std::string failed_routine_;
  bool limit_reached_ = false;
  CURLcode stop_code_ = CURLE_OK;
  RoutineCalls routines_;
  curl_off_t receive_limit_ = 0;
  Stream streams_[kStreamCount];
  RequestBody request_body_;
  TransferFile error_file_;
  std::vector<std::pair<CURLoption, std::shared_ptr<void>>> kept_;
  char error_buffer_[CURL_ERROR_SIZE + 1] = "";
};
