/*
 * Drives a run's transfers through libcurl's multi interface on the calling thread, and tracks
 * which runs the program has jumped out of. RunTransfers adds the handles and repeats RunRound
 * until no transfer is left, telling the caller's function of each end. StartRun and EndRun put
 * the run on the package's stack and take it off. BeginRoutineCall and EndRoutineCall keep
 * in_routine true around a routine, and NoticeUnwinds uses that and the program file to mark
 * abandoned runs. A routine may clean up a transfer of its own run, so retired() is tested before
 * a handle is used.
 */
#include "runner.h"

#include "errors.h"
#include "platform.h"
#include "signals.h"
#include "state.h"
#include "transfer.h"

#include <new>

namespace {

// The program file running the clause that called the package (empty when the
// interpreter does not tell).
std::string ProgramSource() noexcept {
  static char name[] = "SOURCE";
  // The zeroed request has a null value pointer, which has the interpreter allocate the value;
  // that block is freed below even when copying it fails.
  SHVBLOCK request{};
  request.shvname = {sizeof name - 1, name};
  request.shvnamelen = sizeof name - 1;
  request.shvcode = RXSHV_PRIV;
  std::string source;
  if (RexxVariablePool(&request) == 0 && request.shvvalue.strptr) {
    try {
      source.assign(request.shvvalue.strptr, request.shvvalue.strlength);
    } catch (const std::bad_alloc &) {
      // An empty name counts as unknown, and NoticeUnwinds then lets the run live.
      source.clear();
    }
  }
  platform::FreeInterpreterBlock(request.shvvalue.strptr);
  return source;
}

// The routines get what still waits, then the transfer leaves the multi handle and ends
// (a transfer ended by CurlCleanup has left it already, and ends by abort).
void End(Run &run, size_t index, CURLcode code, EndedFunction ended) noexcept {
  Transfer *transfer = run.transfers[index];
  // Set before any routine runs, so that RunRound passes over this transfer from here on and its
  // end is told once.
  run.ended[index] = true;
  if (!transfer->retired()) transfer->routines().Finish(*transfer);
  // Asked again because a routine called by Finish may have retired the transfer, whose handle is
  // then released.
  if (!transfer->retired()) {
    curl_multi_remove_handle(run.multi, transfer->easy());
    transfer->set_in_multi(nullptr);
  }
  ended(run, index, transfer->retired() ? transfer->stop_code() : code);
}

}  // namespace

Run::~Run() {
  // Members are destroyed only after this body, so without the explicit clear the multi handle
  // would go before the retired transfers.
  retired.clear();
  if (owns_multi) curl_multi_cleanup(multi);
}

Run *StartRun(GlobalData *gd, Transfer *const *transfers, size_t count) noexcept {
  std::vector<std::unique_ptr<Run>> &runs = PackageData(gd)->runs;
  try {
    // Everything that can run out of memory happens before a transfer is touched: on failure the
    // stack is as it was, and no transfer points to a run that is gone.
    auto run = std::make_unique<Run>();
    run->codes.assign(count, CURLE_OK);
    run->messages.resize(count);
    run->ended.assign(count, false);
    run->transfers.assign(transfers, transfers + count);
    runs.push_back(std::move(run));
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
  // The stack holds pointers, so this address stays good when nested runs make the vector grow.
  Run *run = runs.back().get();
  for (Transfer *transfer : run->transfers) transfer->Prepare(run);
  return run;
}

void EndRun(GlobalData *gd, Run *run) noexcept {
  // Retired transfers are left out: the run owns them, and they go with it.
  for (Transfer *transfer : run->transfers)
    if (!transfer->retired()) transfer->set_run(nullptr);
  std::vector<std::unique_ptr<Run>> &runs = PackageData(gd)->runs;
  // Searched for rather than popped, since abandoned runs may lie above this one. The erase
  // destroys the run, so the caller's pointer is dead afterwards.
  for (auto it = runs.begin(); it != runs.end(); ++it) {
    if (it->get() != run) continue;
    runs.erase(it);
    return;
  }
}

// Goes from the innermost run outward and stops at the first one that must be alive. With run A
// inside its routine and B above it outside one, a call from A's file abandons B and keeps A; a
// call from another file abandons both.
void NoticeUnwinds(GlobalData *gd) noexcept {
  std::vector<std::unique_ptr<Run>> &runs = PackageData(gd)->runs;
  std::string source;
  bool source_read = false;
  for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
    Run &run = **it;
    if (run.abandoned) continue;
    if (run.in_routine) {
      if (!source_read) source = ProgramSource();
      source_read = true;
      // The call comes from this run's routine (or from code a trap took there, which
      // goes on inside the routine's call): this run and the runs below it live.
      if (source.empty() || run.source.empty() || source == run.source) return;
    }
    run.abandoned = true;
  }
}

// Looks at the staying runs as well as the stack. Abandoned runs and retired transfers do not
// count as holding the value.
bool SentByARun(GlobalData *gd, const void *value) noexcept {
  if (!value) return false;
  auto sends = [value](const Run &run) {
    if (run.abandoned) return false;
    for (const Transfer *transfer : run.transfers)
      if (!transfer->retired() && transfer->Holds(value)) return true;
    return false;
  };
  const CurlPackageData *data = PackageData(gd);
  for (const std::unique_ptr<Run> &run : data->runs)
    if (sends(*run)) return true;
  for (const Run *run : data->staying_runs)
    if (sends(*run)) return true;
  return false;
}

bool BeginRoutineCall(GlobalData *gd, Run &run) noexcept {
  // This run is not yet marked as in a routine, so it does not count itself: with 16 calls open
  // the 17th is refused. A refusal changes nothing, so EndRoutineCall must not follow it.
  size_t nested = 0;
  for (const std::unique_ptr<Run> &each : PackageData(gd)->runs)
    if (each->in_routine && !each->abandoned) ++nested;
  if (nested >= kMostNestedRoutines) return false;
  // Read at the first routine call, while the program that started the run still is the
  // one running: a run without routines never needs it.
  if (!run.source_read) run.source = ProgramSource();
  // Set even when the name came back empty, so the interpreter is asked once per run.
  run.source_read = true;
  run.in_routine = true;
  LeaveRunCode();
  return true;
}

void EndRoutineCall(GlobalData *gd, Run &run) noexcept {
  EnterRunCode();
  // The routine returned, so the run lives whatever was guessed meanwhile; the runs its
  // routine started and did not see return were unwound.
  run.in_routine = false;
  run.abandoned = false;
  std::vector<std::unique_ptr<Run>> &runs = PackageData(gd)->runs;
  // With A, B and C on the stack and A's routine returning, C and B are marked and the walk stops
  // at A. Runs that returned normally are gone already through EndRun.
  for (auto it = runs.rbegin(); it != runs.rend() && it->get() != &run; ++it) (*it)->abandoned = true;
}

void ReportTransferFailure(GlobalData *gd, const Transfer &transfer, CURLcode code,
                           const std::string &message) noexcept {
  switch (transfer.routine_failure()) {
    case RoutineFailure::None: LARIAT_RAISE(gd, Error::CurlError); break;
    case RoutineFailure::Missing: LARIAT_RAISE_NAMED(gd, Error::MissingRoutine, transfer.failed_routine()); break;
    case RoutineFailure::Nested: LARIAT_RAISE_NAMED(gd, Error::RoutinesNested, transfer.failed_routine()); break;
  }
  // Set whichever case was raised above, so the program finds libcurl's code and message beside
  // the internal error.
  SetCURLError(gd, code, message.c_str());
}

void ForgetRoutinesErrors(GlobalData *gd) noexcept {
  CurlPackageData *data = PackageData(gd);
  if (data->internal_error) ClearIntError(gd);
  if (data->curl_error) ClearCURLError(gd);
}

void RunTransfers(Run &run, EndedFunction ended) noexcept {
  WatchSignals();
  EnterRunCode();
  // Taken before the handles are added, so a signal that comes while they are being added already
  // interrupts the first round.
  const uint64_t signals = SignalsSeen();
  size_t running = 0;
  for (size_t i = 0; i < run.transfers.size(); ++i) {
    if (!run.multi || curl_multi_add_handle(run.multi, run.transfers[i]->easy()) != CURLM_OK) {
      // Without this mark RunRound would end the transfer a second time and count it, and running,
      // which never included it, would wrap below zero.
      run.ended[i] = true;
      ended(run, i, CURLE_OUT_OF_MEMORY);
      continue;
    }
    run.transfers[i]->set_in_multi(run.multi);
    ++running;
  }
  while (running > 0) running -= RunRound(run, signals, kPollMilliseconds, ended);
  LeaveRunCode();
}

size_t RunRound(Run &run, uint64_t signals, int poll, EndedFunction ended) noexcept {
  Transfer *const *transfers = run.transfers.data();
  const size_t count = run.transfers.size();
  size_t ended_now = 0;
  int still = 0;
  const CURLMcode performed = curl_multi_perform(run.multi, &still);
  int queued = 0;
  while (CURLMsg *message = curl_multi_info_read(run.multi, &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    // Both values are copied out first, because the message does not outlive the
    // curl_multi_remove_handle in End.
    const CURL *easy = message->easy_handle;
    const CURLcode result = message->data.result;
    for (size_t i = 0; i < count; ++i) {
      if (run.ended[i] || transfers[i]->easy() != easy) continue;
      End(run, i, result, ended);
      ++ended_now;
      break;
    }
  }
  // The routines run here, outside libcurl, between its rounds.
  bool served = false;
  // Serve stands left of the ||, so one busy transfer does not keep the others from being served.
  // The state is read anew for each, as an earlier routine may have retired a later transfer.
  for (size_t i = 0; i < count; ++i)
    if (!run.ended[i] && !transfers[i]->retired()) served = transfers[i]->routines().Serve(*transfers[i]) || served;
  // Compared after the routines have run, so a signal that came during one of them counts in this
  // round.
  const bool interrupted = SignalsSeen() != signals;
  bool running = false;
  for (size_t i = 0; i < count; ++i) {
    Transfer *transfer = transfers[i];
    if (run.ended[i]) continue;
    if (interrupted) transfer->Stop(CURLE_ABORTED_BY_CALLBACK, "Operation interrupted by a signal");
    if (performed != CURLM_OK) transfer->Stop(CURLE_ABORTED_BY_CALLBACK, curl_multi_strerror(performed));
    if (!transfer->stopped()) {
      running = true;
      continue;
    }
    End(run, i, transfer->stop_code(), ended);
    ++ended_now;
  }
  // A routine may have resumed a paused transfer, so waiting after one could hold up work that is
  // ready. After an end the caller first needs the count, as nothing may be left to wait for.
  if (running && !served && ended_now == 0) curl_multi_poll(run.multi, nullptr, 0, poll, nullptr);
  return ended_now;
}
