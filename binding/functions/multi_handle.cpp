// CurlMultiInit, CurlMultiAdd, CurlMultiRemove, CurlMultiWait, CurlMultiSetopt and
// CurlMultiCleanup: a stream of transfers through one multi handle that stays.
#include "multi_handle.h"

#include "errors.h"
#include "functions.h"
#include "handle_function.h"
#include "name_lookup.h"
#include "runner.h"
#include "signals.h"
#include "state.h"
#include "stems.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char *kWait = "CurlMultiWait";
constexpr std::string_view kRemoved = "Transfer removed from its multi handle";

// libcurl's answers of its multi interface, by number, for the error variables.
constexpr const char *kMultiAnswers[] = {
    "CURLM_OK",
    "CURLM_BAD_HANDLE",
    "CURLM_BAD_EASY_HANDLE",
    "CURLM_OUT_OF_MEMORY",
    "CURLM_INTERNAL_ERROR",
    "CURLM_BAD_SOCKET",
    "CURLM_UNKNOWN_OPTION",
    "CURLM_ADDED_ALREADY",
    "CURLM_RECURSIVE_API_CALL",
    "CURLM_WAKEUP_FAILURE",
    "CURLM_BAD_FUNCTION_ARGUMENT",
    "CURLM_ABORTED_BY_CALLBACK",
    "CURLM_UNRECOVERABLE_POLL",
};
static_assert(std::size(kMultiAnswers) == CURLM_LAST, "a name for each answer of libcurl's multi interface");

void ReportMultiFailure(GlobalData *gd, CURLMcode code) noexcept {
  LARIAT_CURL_ANSWER(gd, code, code >= 0 && code < CURLM_LAST ? kMultiAnswers[code] : curl_multi_strerror(code));
}

enum class MultiValue { Number, Pipelining };

struct MultiOptionRow {
  std::string_view name;
  CURLMoption option;
  MultiValue value;
};

// The options of a multi handle a program may set, by libcurl's names.
constexpr MultiOptionRow kMultiOptions[] = {
    {"MAX_TOTAL_CONNECTIONS", CURLMOPT_MAX_TOTAL_CONNECTIONS, MultiValue::Number},
    {"MAX_HOST_CONNECTIONS", CURLMOPT_MAX_HOST_CONNECTIONS, MultiValue::Number},
    {"MAXCONNECTS", CURLMOPT_MAXCONNECTS, MultiValue::Number},
    {"MAX_CONCURRENT_STREAMS", CURLMOPT_MAX_CONCURRENT_STREAMS, MultiValue::Number},
    {"PIPELINING", CURLMOPT_PIPELINING, MultiValue::Pipelining},
};

struct PipeliningRow {
  std::string_view name;
  long value;
};

constexpr PipeliningRow kPipeliningValues[] = {
    {"NOTHING", CURLPIPE_NOTHING},
    {"HTTP1", CURLPIPE_HTTP1},
    {"MULTIPLEX", CURLPIPE_MULTIPLEX},
};

// Whether the multi handle takes a call that changes what it runs: not from a routine
// of its own wait (16), nor once that wait was abandoned (20).
bool Usable(GlobalData *gd, const MultiHandle &multi) noexcept {
  switch (multi.WaitState()) {
    case TransferState::Idle: return true;
    case TransferState::Running: LARIAT_RAISE(gd, Error::HandleBusy); return false;
    case TransferState::Abandoned: LARIAT_RAISE(gd, Error::TransferAbandoned); return false;
  }
  return false;
}

template <typename Row>
void Erase(std::vector<Row> &rows, size_t index) {
  rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(index));
}

void EraseMember(Run &run, size_t index) noexcept {
  Erase(run.transfers, index);
  Erase(run.codes, index);
  Erase(run.messages, index);
  Erase(run.ended, index);
}

// Ends a transfer of an idle multi handle as aborted: it leaves libcurl's multi handle
// and the run, its stems get what arrived, its files are closed. Its routines had what
// arrived during the waits; none runs here, so no REXX code runs while transfers leave.
void RemoveMember(GlobalData *gd, MultiHandle &multi, Transfer &transfer) noexcept {
  Run &run = multi.run();
  const auto found = std::find(run.transfers.begin(), run.transfers.end(), &transfer);
  if (found != run.transfers.end()) EraseMember(run, static_cast<size_t>(found - run.transfers.begin()));
  curl_multi_remove_handle(multi.multi(), transfer.easy());
  transfer.set_in_multi(nullptr);
  transfer.set_multi_handle(0);
  transfer.set_run(nullptr);
  transfer.Stop(CURLE_ABORTED_BY_CALLBACK, kRemoved.data());
  std::string message;
  transfer.Conclude(CURLE_ABORTED_BY_CALLBACK, &message);
  if (!transfer.Deliver()) LARIAT_RAISE(gd, Error::InvalidStem);
}

// The transfer handle argument of a call that changes what the multi handle runs; null
// (with the error raised) when it is no live transfer handle, the transfer may not be used
// so, or the multi handle takes no such call now.
Transfer *Member(GlobalData *gd, const MultiHandle &multi, const RXSTRING &arg, TransferUse use) noexcept {
  std::optional<Transfer *> found = TransferArgument(gd, arg, use);
  if (!found) return nullptr;
  if (!*found) return LARIAT_RAISE(gd, Error::InvalidHandle), nullptr;
  return Usable(gd, multi) ? *found : nullptr;
}

// Each transfer concluded and delivered as it ends, as CurlPerform ends it; it stays in
// the run until the wait returns.
void Concluded(Run &run, size_t i, CURLcode code) noexcept {
  Transfer *transfer = run.transfers[i];
  run.codes[i] = transfer->Conclude(code, &run.messages[i]);
  RxTraceInternal(transfer->gd(), kWait, "Handle %llu exited with %d",
                  static_cast<unsigned long long>(transfer->number()), static_cast<int>(code));
  if (!transfer->Deliver()) run.lost = true;
}

// Runs the transfers until one has ended, or until the timeout has passed. Nothing here
// owns anything while the routines run.
void RunUntilEnded(Run &run, std::optional<uint32_t> timeout) noexcept {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  WatchSignals();
  EnterRunCode();
  const uint64_t signals = SignalsSeen();
  for (;;) {
    int poll = kPollMilliseconds;
    if (timeout) {
      const auto passed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
      poll = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(*timeout) - passed, 0, kPollMilliseconds));
    }
    if (RunRound(run, signals, poll, Concluded) > 0 || poll == 0) break;
  }
  LeaveRunCode();
}

// done.i, done.i.CODE and done.i.ERRM for every ended transfer, and done.0; false when any
// of them could not be set.
bool SetDone(GlobalData *gd, const Run &run) {
  StemElements done(run.results);
  bool set = true;
  long count = 0;
  for (size_t i = 0; i < run.transfers.size(); ++i) {
    if (!run.ended[i]) continue;
    const std::string handle = std::to_string(run.transfers[i]->number());
    done.Set(gd, ++count, handle.data(), handle.size());
    const std::string element = run.results + std::to_string(count);
    std::string name = element + ".CODE";
    const std::string code = std::to_string(static_cast<int>(run.codes[i]));
    set = SetRexxVariable(gd, name.data(), name.size(), code.data(), code.size()) == 0 && set;
    name = element + ".ERRM";
    const std::string &message = run.messages[i];
    const std::string text = message.empty() && run.codes[i] != CURLE_OK ? CurlErrorName(run.codes[i]) : message;
    set = SetRexxVariable(gd, name.data(), name.size(), text.data(), text.size()) == 0 && set;
  }
  return done.SetCount(gd, count) && !done.lost() && set;
}

// After a wait: the error variables and done., then the ended transfers leave the run.
long Report(GlobalData *gd, Run &run) {
  ForgetRoutinesErrors(gd);
  long ended = 0;
  size_t failed = run.transfers.size();
  for (size_t i = 0; i < run.transfers.size(); ++i) {
    if (!run.ended[i]) continue;
    ++ended;
    if (run.codes[i] != CURLE_OK && failed == run.transfers.size()) failed = i;
  }
  PackageData(gd)->curl_error = failed != run.transfers.size() ? run.codes[failed] : CURLE_OK;
  if (failed != run.transfers.size())
    ReportTransferFailure(gd, *run.transfers[failed], run.codes[failed], run.messages[failed]);
  else if (run.lost)
    LARIAT_RAISE(gd, Error::InvalidStem);
  if (!SetDone(gd, run)) LARIAT_RAISE(gd, Error::InvalidStem);
  run.lost = false;
  for (size_t i = run.transfers.size(); i-- > 0;) {
    if (!run.ended[i]) continue;
    Transfer *transfer = run.transfers[i];
    // A transfer that CurlCleanup ended is only the run's, and goes with the rest below.
    if (!transfer->retired()) {
      transfer->set_multi_handle(0);
      transfer->set_run(nullptr);
    }
    EraseMember(run, i);
  }
  run.retired.clear();
  return ended;
}

}  // namespace

std::unique_ptr<MultiHandle> MultiHandle::Create(GlobalData *gd) noexcept {
  std::vector<Run *> &staying = PackageData(gd)->staying_runs;
  std::unique_ptr<Run> run(new (std::nothrow) Run);
  try {
    staying.push_back(run.get());
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
  CURLM *multi = run ? curl_multi_init() : nullptr;
  if (multi) run->multi = multi;
  std::unique_ptr<MultiHandle> made(multi ? new (std::nothrow) MultiHandle(gd, multi, std::move(run)) : nullptr);
  if (made) return made;
  staying.pop_back();
  if (multi) curl_multi_cleanup(multi);
  return nullptr;
}

MultiHandle::MultiHandle(GlobalData *gd, CURLM *multi, std::unique_ptr<Run> run) noexcept
    : gd_(gd), multi_(multi), run_(run.get()), parked_(std::move(run)) {}

MultiHandle::~MultiHandle() {
  std::vector<Run *> &staying = PackageData(gd_)->staying_runs;
  staying.erase(std::remove(staying.begin(), staying.end(), run_), staying.end());
  parked_.reset();
  if (multi_) curl_multi_cleanup(multi_);
}

TransferState MultiHandle::WaitState() const noexcept {
  if (parked_) return TransferState::Idle;
  return run_->abandoned ? TransferState::Abandoned : TransferState::Running;
}

bool MultiHandle::Drive() noexcept {
  try {
    PackageData(gd_)->runs.push_back(std::move(parked_));
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

void MultiHandle::Park() noexcept {
  CurlPackageData *data = PackageData(gd_);
  for (auto it = data->runs.begin(); it != data->runs.end(); ++it) {
    if (it->get() != run_) continue;
    parked_ = std::move(*it);
    data->runs.erase(it);
    return;
  }
}

void MultiHandle::Abandon() noexcept {
  run_->owns_multi = true;
  multi_ = nullptr;
}

void LeaveMultiHandle(GlobalData *gd, Transfer &transfer) noexcept {
  MultiHandle *multi = Handles(gd).FindMulti(transfer.multi_handle());
  if (multi && multi->WaitState() == TransferState::Idle) RemoveMember(gd, *multi, transfer);
}

LARIAT_FUNCTION(CurlMultiInit) {
  GlobalData *gd = BeginCurlFunction(Function::CurlMultiInit, argc, argv, ErrorClearing::Always);
  if (!gd) return 1;
  return ReturnNewHandle(gd, Function::CurlMultiInit, "curl_multi_init", MultiHandle::Create(gd), result);
}

namespace {

void Add(GlobalData *gd, MultiHandle &multi, PRXSTRING argv) noexcept {
  Transfer *transfer = Member(gd, multi, argv[1], TransferUse::Changes);
  if (!transfer) return;
  Run &run = multi.run();
  const size_t count = run.transfers.size();
  try {
    run.transfers.push_back(transfer);
    run.codes.push_back(CURLE_OK);
    run.messages.emplace_back();
    run.ended.push_back(false);
  } catch (const std::bad_alloc &) {
    run.transfers.resize(count);
    run.codes.resize(count);
    run.messages.resize(count);
    run.ended.resize(count);
    LARIAT_RAISE(gd, Error::NoMemory);
    return;
  }
  if (const CURLMcode added = curl_multi_add_handle(multi.multi(), transfer->easy()); added != CURLM_OK) {
    EraseMember(run, count);
    ReportMultiFailure(gd, added);
    return;
  }
  transfer->set_in_multi(multi.multi());
  transfer->set_multi_handle(multi.number());
  transfer->Prepare(&run);
}

void Remove(GlobalData *gd, MultiHandle &multi, PRXSTRING argv) noexcept {
  Transfer *transfer = Member(gd, multi, argv[1], TransferUse::Reads);
  if (!transfer) return;
  if (transfer->multi_handle() != multi.number())
    LARIAT_RAISE(gd, Error::NotInMulti);
  else
    RemoveMember(gd, multi, *transfer);
}

}  // namespace

LARIAT_FUNCTION(CurlMultiAdd) { return CallOnHandle(Function::CurlMultiAdd, argc, argv, result, MultiArgument, Add); }

LARIAT_FUNCTION(CurlMultiRemove) {
  return CallOnHandle(Function::CurlMultiRemove, argc, argv, result, MultiArgument, Remove);
}

namespace {

// The wait, with what it needs copied before any routine runs; -1 with the error raised
// when it cannot start.
long Wait(GlobalData *gd, MultiHandle &multi, const RXSTRING &stem, std::optional<uint32_t> timeout) {
  Run &run = multi.run();
  run.results.assign(ArgumentText(stem));
  if (!run.transfers.empty()) {
    const HandleNumber number = multi.number();
    if (!multi.Drive()) return LARIAT_RAISE(gd, Error::NoMemory), -1;
    RunUntilEnded(run, timeout);
    // The multi handle may have ended while the wait was taken for unwound; then its run
    // stays abandoned, with the transfers it still holds.
    if (MultiHandle *still = Handles(gd).FindMulti(number))
      still->Park();
    else
      run.abandoned = true;
  }
  const long ended = Report(gd, run);
  PassOnHeldSignals();
  return ended;
}

}  // namespace

LARIAT_FUNCTION(CurlMultiWait) {
  GlobalData *gd = BeginCurlFunction(Function::CurlMultiWait, argc, argv);
  if (!gd) return 1;
  std::optional<MultiHandle *> multi = MultiArgument(gd, argv[0]);
  if (!multi || !Usable(gd, **multi)) return RxReturnString(gd, result, "");
  if (!RxIsStemName(argv[1])) {
    LARIAT_RAISE(gd, Error::InvalidStem);
    return RxReturnString(gd, result, "");
  }
  std::optional<uint32_t> timeout;
  if (IsGiven(argc, argv, 2)) {
    uint32_t milliseconds = 0;
    if (RxStrToULong(gd, &argv[2], &milliseconds) != 0) {
      LARIAT_RAISE(gd, Error::InvalidNumber);
      return RxReturnString(gd, result, "");
    }
    timeout = milliseconds;
  }
  try {
    const long ended = Wait(gd, **multi, argv[1], timeout);
    return ended < 0 ? RxReturnString(gd, result, "") : RxReturnNumber(gd, result, ended);
  } catch (const std::bad_alloc &) {
    LARIAT_RAISE(gd, Error::NoMemory);
    return RxReturnString(gd, result, "");
  }
}

namespace {

void SetOption(GlobalData *gd, MultiHandle &multi, PRXSTRING argv) noexcept {
  if (multi.WaitState() == TransferState::Abandoned) {
    LARIAT_RAISE(gd, Error::TransferAbandoned);
    return;
  }
  const MultiOptionRow *row = ArgumentRow(gd, kMultiOptions, argv[1], "CURLMOPT_");
  if (!row) return;
  const std::string_view text = ArgumentText(argv[2]);
  const PipeliningRow *named = row->value == MultiValue::Pipelining
                                   ? FindFullNamedRow(gd, kPipeliningValues, WithoutPrefix(gd, text, "CURLPIPE_"))
                                   : nullptr;
  int32_t number = named ? static_cast<int32_t>(named->value) : 0;
  if (!named && RxStrToLong(gd, &argv[2], &number) != 0) {
    if (row->value == MultiValue::Number)
      LARIAT_RAISE(gd, Error::InvalidNumber);
    else
      LARIAT_RAISE_NAMED(gd, Error::InvalidOption, text);
    return;
  }
  RxTraceCall(gd, "CurlMultiSetopt", "Setting LONG value: %ld", static_cast<long>(number));
  if (const CURLMcode set = curl_multi_setopt(multi.multi(), row->option, static_cast<long>(number)); set != CURLM_OK)
    ReportMultiFailure(gd, set);
}

void CleanUp(GlobalData *gd, MultiHandle &multi, PRXSTRING) noexcept {
  switch (multi.WaitState()) {
    case TransferState::Running: LARIAT_RAISE(gd, Error::HandleBusy); return;
    // The abandoned run keeps its transfers, which take only their CurlCleanup.
    case TransferState::Abandoned: multi.Abandon(); break;
    case TransferState::Idle:
      while (!multi.run().transfers.empty()) RemoveMember(gd, multi, *multi.run().transfers.back());
      break;
  }
  Handles(gd).RemoveMulti(multi.number());
}

}  // namespace

LARIAT_FUNCTION(CurlMultiSetopt) {
  return CallOnHandle(Function::CurlMultiSetopt, argc, argv, result, MultiArgument, SetOption);
}

LARIAT_FUNCTION(CurlMultiCleanup) {
  return CallOnHandle(Function::CurlMultiCleanup, argc, argv, result, MultiArgument, CleanUp);
}
