// CurlMultiInit, CurlMultiAdd, CurlMultiRemove, CurlMultiWait, CurlMultiSetopt and
// CurlMultiCleanup: a stream of transfers through one multi handle that stays.
#include "multi_handle.h"

#include "errors.h"
#include "functions.h"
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

namespace {

constexpr const char *kWait = "CurlMultiWait";
// Made from a literal, so data() is also a terminated text, as EndRemoved needs.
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
// The table is indexed by the code itself. Building against a libcurl with more codes stops here
// until their names are added in libcurl's order.
static_assert(std::size(kMultiAnswers) == CURLM_LAST, "a name for each answer of libcurl's multi interface");

// A code outside the table, such as a negative one or one from a newer library at run time, gets
// libcurl's own description instead of a name.
void ReportMultiFailure(GlobalData *gd, CURLMcode code) noexcept {
  LARIAT_CURL_ANSWER(gd, code, code >= 0 && code < CURLM_LAST ? kMultiAnswers[code] : curl_multi_strerror(code));
}

// Number takes only a whole number; Pipelining also takes the names in kPipeliningValues.
enum class MultiValue { Number, Pipelining };

// Names stand without the CURLMOPT_ prefix, which the lookup strips from what the program gave.
// Only whole names match, so the order of the rows does not matter.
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
    case TransferState::Busy: LARIAT_RAISE(gd, Error::HandleBusy); return false;
    case TransferState::Abandoned: LARIAT_RAISE(gd, Error::TransferAbandoned); return false;
  }
  // An enum can hold a value that is none of its enumerators; such a state counts as not usable.
  return false;
}

// Out of libcurl's multi handle and out of the members, as it is.
void Forget(MultiHandle &multi, Transfer &transfer) noexcept {
  // Membership is kept in four places: libcurl's list, the transfer's in_multi, its multi_handle,
  // and members. They are changed together here, since Wait and LeaveMultiHandle each trust a
  // different one.
  curl_multi_remove_handle(multi.multi(), transfer.easy());
  transfer.set_in_multi(nullptr);
  transfer.set_multi_handle(0);
  std::vector<HandleNumber> &members = multi.members();
  // Finds nothing to erase when CurlMultiCleanup has already swapped the members out, which is
  // harmless.
  members.erase(std::remove(members.begin(), members.end(), transfer.number()), members.end());
}

// Ends a transfer that left its multi handle as aborted: its stems get what arrived, its
// files are closed. Its routines had what arrived during the waits; none runs here, so
// no REXX code runs inside the calls that remove transfers.
void EndRemoved(GlobalData *gd, Transfer &transfer) noexcept {
  transfer.Stop(CURLE_ABORTED_BY_CALLBACK, kRemoved.data());
  // Conclude needs somewhere to put its message, but the text goes no further: a removal is asked
  // for by the program, so it is not reported as a failed transfer.
  std::string message;
  transfer.Conclude(CURLE_ABORTED_BY_CALLBACK, &message);
  if (!transfer.Deliver()) LARIAT_RAISE(gd, Error::InvalidStem);
}

// Forget comes first, so that the transfer is concluded with its easy handle already out of
// libcurl's multi handle.
void RemoveMember(GlobalData *gd, MultiHandle &multi, Transfer &transfer) noexcept {
  Forget(multi, transfer);
  EndRemoved(gd, transfer);
}

// A multi handle and a transfer handle argument; null (with the error raised) when either
// is no live handle of its kind.
MultiHandle *MultiAndTransfer(GlobalData *gd, PRXSTRING argv, Transfer **transfer) noexcept {
  std::optional<MultiHandle *> multi = MultiArgument(gd, argv[0]);
  if (!multi) return nullptr;
  std::optional<Transfer *> found = TransferArgument(gd, argv[1]);
  if (!found) return nullptr;
  // The two failures differ: an empty optional has its error raised already, a null pointer inside
  // it has not.
  if (!*found) return LARIAT_RAISE(gd, Error::InvalidHandle), nullptr;
  *transfer = *found;
  return *multi;
}

// The code is what Conclude returned, not necessarily what libcurl reported, and the message may
// be empty even for a failure; SetDone then uses the code's name.
struct Ended {
  Transfer *transfer;
  CURLcode code;
  std::string message;
};

// One call of CurlMultiWait: the transfers it runs and those that ended, in order.
struct WaitRun {
  // RunRound reports an end by its position in this list, so the list must not change during the
  // run.
  std::vector<Transfer *> transfers;
  std::vector<Ended> ended;  // room for every transfer is reserved before the run
  bool lost = false;         // a stem element of a transfer could not be set
};

// Called through RunRound when a transfer ends. It clears the transfer's multi handle number but
// leaves members alone; Wait drops the ended ones after the run, recognizing them by that cleared
// number.
void Concluded(void *context, size_t i, CURLcode code) noexcept {
  auto *run = static_cast<WaitRun *>(context);
  Transfer *transfer = run->transfers[i];
  transfer->set_multi_handle(0);
  Ended ended{transfer, CURLE_OK, {}};
  ended.code = transfer->Conclude(code, &ended.message);
  RxTraceInternal(transfer->gd(), kWait, "Handle %llu exited with %d",
                  static_cast<unsigned long long>(transfer->number()), static_cast<int>(code));
  if (!transfer->Deliver()) run->lost = true;
  // Cannot allocate, because Wait reserved a place for every transfer. An exception here would end
  // the process, as the function is noexcept.
  run->ended.push_back(std::move(ended));
}

// done.i, done.i.CODE and done.i.ERRM for every ended transfer, and done.0; false when any
// of them could not be set.
bool SetDone(GlobalData *gd, const std::string &stem, const WaitRun &run) {
  StemElements done(stem);
  bool set = true;
  for (size_t i = 0; i < run.ended.size(); ++i) {
    const Ended &ended = run.ended[i];
    const std::string handle = std::to_string(ended.transfer->number());
    done.Set(gd, static_cast<long>(i + 1), handle.data(), handle.size());
    const std::string element = stem + std::to_string(i + 1);
    std::string name = element + ".CODE";
    const std::string code = std::to_string(static_cast<int>(ended.code));
    // The call stands before && set so that it is made even after an earlier failure; turned
    // round, one failed element would keep the later ones from being set.
    set = SetRexxVariable(gd, name.data(), name.size(), code.data(), code.size()) == 0 && set;
    name = element + ".ERRM";
    const std::string text =
        ended.message.empty() && ended.code != CURLE_OK ? CurlErrorName(ended.code) : ended.message;
    set = SetRexxVariable(gd, name.data(), name.size(), text.data(), text.size()) == 0 && set;
  }
  // SetCount is evaluated first, so done.0 is written even when an element before it failed.
  // Failures of done.Set are collected by lost().
  return done.SetCount(gd, static_cast<long>(run.ended.size())) && !done.lost() && set;
}

// Runs the members until one has ended, or until the timeout has passed.
void RunUntilEnded(MultiHandle &multi, WaitRun &run, std::optional<uint32_t> timeout) noexcept {
  using Clock = std::chrono::steady_clock;
  // A steady clock, so that setting the system's time neither shortens nor prolongs the wait.
  const Clock::time_point start = Clock::now();
  WatchSignals();
  // Taken once, before the first round, and handed to every round. A fresh count per round would
  // hide a signal that came between two of them.
  const uint64_t signals = SignalsSeen();
  for (;;) {
    int poll = kPollMilliseconds;
    if (timeout) {
      const auto passed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
      // With a timeout of 250 and 180 ms passed, 70 are left, and the poll is 70 or
      // kPollMilliseconds if that is less. After 260 ms the difference is -10 and becomes 0. The
      // subtraction is signed and 64 bits wide so that it can go below zero.
      poll = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(*timeout) - passed, 0, kPollMilliseconds));
    }
    RunRound(multi.multi(), run.transfers.data(), run.transfers.size(), signals, poll, Concluded, &run);
    // A poll of 0 means the time is up, but it is tested only after the round. A timeout of 0
    // therefore still runs one round and collects what has ended.
    if (!run.ended.empty() || poll == 0) return;
    // Transfers can leave the multi handle without an entry in ended. With none left in it nothing
    // more can end, and a wait without a timeout would never return.
    if (std::none_of(run.transfers.begin(), run.transfers.end(),
                     [&](const Transfer *transfer) { return transfer->in_multi() == multi.multi(); }))
      return;
  }
}

long Wait(GlobalData *gd, MultiHandle &multi, const std::string &stem, std::optional<uint32_t> timeout) {
  WaitRun run;
  for (HandleNumber number : multi.members())
    if (Transfer *transfer = Handles(gd).FindTransfer(number)) run.transfers.push_back(transfer);
  // Besides making Concluded's push_back safe to call, this is the last allocation before the
  // frames are set. Should it throw, neither the multi handle nor a transfer is left marked as
  // waiting.
  run.ended.reserve(run.transfers.size());
  // Without members the wait returns at once, whatever the timeout, with done.0 set to 0.
  if (!run.transfers.empty()) {
    // Only the address counts: it marks where on the stack this wait runs. If a routine's EXIT
    // abandons the wait, the lines that clear the marks are never reached, and WaitState
    // recognizes the stale address.
    const char frame = 0;
    multi.set_wait_frame(&frame);
    for (Transfer *transfer : run.transfers) transfer->set_perform_frame(&frame);
    RunUntilEnded(multi, run, timeout);
    // Only transfers still in the multi handle are reset here; those that ended carry the number 0
    // from Concluded and have been through Conclude.
    for (Transfer *transfer : run.transfers)
      if (transfer->multi_handle()) transfer->set_perform_frame(nullptr);
    multi.set_wait_frame(nullptr);
    std::vector<HandleNumber> &members = multi.members();
    // Keeps the members whose transfer still names this multi handle, in the order they were
    // added. Ended transfers and numbers without a live transfer go.
    members.erase(std::remove_if(members.begin(), members.end(),
                                 [&](HandleNumber number) {
                                   const Transfer *member = Handles(gd).FindTransfer(number);
                                   return !member || member->multi_handle() != multi.number();
                                 }),
                  members.end());
  }
  // The first failure in the order of ending. Only this one reaches the error variables; the
  // others are told by their done.i.CODE and done.i.ERRM.
  const auto failed =
      std::find_if(run.ended.begin(), run.ended.end(), [](const Ended &ended) { return ended.code != CURLE_OK; });
  // Written on every wait, so a wait without failures clears the code of an earlier one.
  PackageData(gd)->curl_error = failed != run.ended.end() ? failed->code : CURLE_OK;
  if (failed != run.ended.end())
    ReportTransferFailure(gd, *failed->transfer, failed->code, failed->message);
  else if (run.lost)
    LARIAT_RAISE(gd, Error::InvalidStem);
  if (!SetDone(gd, stem, run)) LARIAT_RAISE(gd, Error::InvalidStem);
  return static_cast<long>(run.ended.size());
}

}  // namespace

std::unique_ptr<MultiHandle> MultiHandle::Create() noexcept {
  CURLM *multi = curl_multi_init();
  if (!multi) return nullptr;
  // The object owns the multi handle from here on and frees it in its destructor. When the
  // allocation gives null there is no owner, so the next line frees it.
  std::unique_ptr<MultiHandle> made(new (std::nothrow) MultiHandle(multi));
  if (!made) curl_multi_cleanup(multi);
  return made;
}

// libcurl wants the easy handles taken out first, which CurlMultiCleanup does before it removes
// this object.
MultiHandle::~MultiHandle() { curl_multi_cleanup(multi_); }

TransferState MultiHandle::WaitState() const noexcept {
  if (!wait_frame_) return TransferState::Idle;
  // As for a transfer: a call from a routine of the wait runs below the wait's frame.
  const char here = 0;
  // The stack grows towards lower addresses. With the wait's frame at 0x7000, a call at 0x6f00 is
  // nested inside it and the handle is Busy; a call at 0x7100 can only come after that frame was
  // left, so it is Abandoned. The addresses are compared as integers because ordering pointers to
  // unrelated objects is not defined by the language.
  return reinterpret_cast<uintptr_t>(&here) < reinterpret_cast<uintptr_t>(wait_frame_) ? TransferState::Busy
                                                                                       : TransferState::Abandoned;
}

bool LeaveMultiHandle(GlobalData *gd, Transfer &transfer) noexcept {
  MultiHandle *multi = Handles(gd).FindMulti(transfer.multi_handle());
  // A transfer in no multi handle carries the number 0, finds none, and is free to end.
  if (!multi) return true;
  switch (multi->WaitState()) {
    case TransferState::Idle: RemoveMember(gd, *multi, transfer); return true;
    case TransferState::Busy: return false;
    // The transfer is not concluded or delivered here, unlike in the idle case.
    case TransferState::Abandoned: Forget(*multi, transfer); return true;
  }
  return false;
}

LARIAT_FUNCTION(CurlMultiInit) {
  GlobalData *gd = BeginCurlFunction(Function::CurlMultiInit, argc, argv, ErrorClearing::Always);
  if (!gd) return 1;
  std::unique_ptr<MultiHandle> multi = MultiHandle::Create();
  // 0 is never a valid handle number, so it stands for both failures, creating the multi handle
  // and registering it.
  const HandleNumber number = multi ? Handles(gd).Add(std::move(multi)) : 0;
  if (!number) LARIAT_RAISE(gd, Error::NoMemory);
  RxTraceInternal(gd, "CurlMultiInit", "After curl_multi_init: handle is %llu",
                  static_cast<unsigned long long>(number));
  // The program gets the number in the form of a pointer, not the address of the object.
  return RxReturnPointer(gd, result, reinterpret_cast<void *>(static_cast<uintptr_t>(number)));
}

LARIAT_FUNCTION(CurlMultiAdd) {
  GlobalData *gd = BeginCurlFunction(Function::CurlMultiAdd, argc, argv);
  if (!gd) return 1;
  Transfer *transfer = nullptr;
  MultiHandle *multi = MultiAndTransfer(gd, argv, &transfer);
  if (!multi || !Usable(gd, *multi)) return RxReturnString(gd, result, "");
  if (transfer->performing()) {
    LARIAT_RAISE(gd, Error::HandleBusy);
    return RxReturnString(gd, result, "");
  }
  try {
    // Done before libcurl gets the handle because it may throw, while undoing it with pop_back
    // cannot. libcurl thus never holds a transfer that members does not list.
    multi->members().push_back(transfer->number());
  } catch (const std::bad_alloc &) {
    LARIAT_RAISE(gd, Error::NoMemory);
    return RxReturnString(gd, result, "");
  }
  if (const CURLMcode added = curl_multi_add_handle(multi->multi(), transfer->easy()); added != CURLM_OK) {
    multi->members().pop_back();
    ReportMultiFailure(gd, added);
    return RxReturnString(gd, result, "");
  }
  transfer->set_in_multi(multi->multi());
  transfer->set_multi_handle(multi->number());
  // Prepared only once libcurl has accepted it, so a refused transfer has nothing to conclude.
  // Adding by itself transfers nothing; that begins with the next CurlMultiWait.
  transfer->Prepare(nullptr);
  return RxReturnString(gd, result, "");
}

LARIAT_FUNCTION(CurlMultiRemove) {
  GlobalData *gd = BeginCurlFunction(Function::CurlMultiRemove, argc, argv);
  if (!gd) return 1;
  Transfer *transfer = nullptr;
  MultiHandle *multi = MultiAndTransfer(gd, argv, &transfer);
  if (!multi || !Usable(gd, *multi)) return RxReturnString(gd, result, "");
  // Also true for a transfer that ended in an earlier wait, since its number was cleared then.
  if (transfer->multi_handle() != multi->number())
    LARIAT_RAISE(gd, Error::NotInMulti);
  else
    RemoveMember(gd, *multi, *transfer);
  return RxReturnString(gd, result, "");
}

LARIAT_FUNCTION(CurlMultiWait) {
  GlobalData *gd = BeginCurlFunction(Function::CurlMultiWait, argc, argv);
  if (!gd) return 1;
  std::optional<MultiHandle *> multi = MultiArgument(gd, argv[0]);
  if (!multi || !Usable(gd, **multi)) return RxReturnString(gd, result, "");
  if (!RxIsStemName(argv[1])) {
    LARIAT_RAISE(gd, Error::InvalidStem);
    return RxReturnString(gd, result, "");
  }
  // Left empty, it means waiting without limit, which differs from a given 0.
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
    // The stem's name outlives the routines, which may reuse the argument's storage.
    return RxReturnNumber(gd, result, Wait(gd, **multi, std::string(ArgumentText(argv[1])), timeout));
  } catch (const std::bad_alloc &) {
    LARIAT_RAISE(gd, Error::NoMemory);
    return RxReturnString(gd, result, "");
  }
}

LARIAT_FUNCTION(CurlMultiSetopt) {
  GlobalData *gd = BeginCurlFunction(Function::CurlMultiSetopt, argc, argv);
  if (!gd) return 1;
  std::optional<MultiHandle *> multi = MultiArgument(gd, argv[0]);
  if (!multi) return RxReturnString(gd, result, "");
  // Unlike Usable, this lets a call from a routine of the running wait through; if libcurl refuses
  // the option then, its answer is reported below.
  if ((*multi)->WaitState() == TransferState::Abandoned) {
    LARIAT_RAISE(gd, Error::TransferAbandoned);
    return RxReturnString(gd, result, "");
  }
  const std::string_view name = ArgumentText(argv[1]);
  // CURLMOPT_MAXCONNECTS and maxconnects find the same row, but an abbreviation such as MAXCONN
  // finds none.
  const MultiOptionRow *row = FindFullNamedRow(gd, kMultiOptions, WithoutPrefix(gd, name, "CURLMOPT_"));
  if (!row) {
    LARIAT_RAISE_NAMED(gd, Error::InvalidOption, name);
    return RxReturnString(gd, result, "");
  }
  const std::string_view text = ArgumentText(argv[2]);
  // A pipelining value may be a name or a number: CURLPIPE_MULTIPLEX, multiplex and 2 all set the
  // same. Text that is neither is reported by name as an invalid option.
  const PipeliningRow *named = row->value == MultiValue::Pipelining
                                   ? FindFullNamedRow(gd, kPipeliningValues, WithoutPrefix(gd, text, "CURLPIPE_"))
                                   : nullptr;
  int32_t number = named ? static_cast<int32_t>(named->value) : 0;
  if (!named && RxStrToLong(gd, &argv[2], &number) != 0) {
    if (row->value == MultiValue::Number)
      LARIAT_RAISE(gd, Error::InvalidNumber);
    else
      LARIAT_RAISE_NAMED(gd, Error::InvalidOption, text);
    return RxReturnString(gd, result, "");
  }
  RxTraceCall(gd, "CurlMultiSetopt", "Setting LONG value: %ld", static_cast<long>(number));
  // libcurl reads a long from its variable arguments, so the 32-bit number must be widened
  // explicitly.
  if (const CURLMcode set = curl_multi_setopt((*multi)->multi(), row->option, static_cast<long>(number));
      set != CURLM_OK)
    ReportMultiFailure(gd, set);
  return RxReturnString(gd, result, "");
}

LARIAT_FUNCTION(CurlMultiCleanup) {
  GlobalData *gd = BeginCurlFunction(Function::CurlMultiCleanup, argc, argv);
  if (!gd) return 1;
  std::optional<MultiHandle *> multi = MultiArgument(gd, argv[0]);
  if (!multi) return RxReturnString(gd, result, "");
  // Only a running wait is refused. An abandoned handle passes, so that the program can still free
  // it.
  if ((*multi)->WaitState() == TransferState::Busy) {
    LARIAT_RAISE(gd, Error::HandleBusy);
    return RxReturnString(gd, result, "");
  }
  // Copied now, because the object must not be used once RemoveMulti has been given its number.
  const HandleNumber number = (*multi)->number();
  std::vector<HandleNumber> members;
  // Forget erases from the handle's own list, which would disturb a loop over it; swapped out, the
  // numbers stay put.
  members.swap((*multi)->members());
  for (HandleNumber &member : members) {
    Transfer *transfer = Handles(gd).FindTransfer(member);
    if (!transfer) continue;
    // An abandoned transfer takes nothing but its CurlCleanup.
    if (transfer->State() == TransferState::Abandoned) member = 0;
    Forget(**multi, *transfer);
  }
  // Every easy handle is out of libcurl's multi handle by now, and the transfers are concluded
  // only after it is gone.
  Handles(gd).RemoveMulti(number);
  // Looked up again by number: the 0 put in place of an abandoned transfer finds nothing, so that
  // one is not concluded.
  for (HandleNumber member : members)
    if (Transfer *transfer = Handles(gd).FindTransfer(member); transfer && transfer->performing())
      EndRemoved(gd, *transfer);
  return RxReturnString(gd, result, "");
}
