// Running transfers through a libcurl multi handle on the calling thread, for
// CurlPerform (one transfer, in its own multi handle) and CurlMultiPerform (many), and
// the thread's runs as the package knows them.
//
// A run holds its transfers from the moment a function takes them until the run returns,
// whether each transfer has ended within it or not. The thread's package data keeps its
// runs in a stack, innermost last. The program's REXX code runs only inside the runs'
// routine calls, so a call into the package made while a run is in none of its routine
// calls, or from another program file than the one whose routine it calls, comes from
// code that unwound the run: the run is abandoned. Code that a trap or a SIGNAL took to
// another label of the routine's file goes on inside the routine's call and cannot be
// told from the routine: its calls are the routine's. An abandoned run is kept, with what it still refers to,
// until the thread's package data goes; should a routine call of it return after all,
// it runs on.
#pragma once

#include "rxframe.h"

#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Transfer;

// How long a run waits for activity before it looks at signals and aborts again.
inline constexpr int kPollMilliseconds = 100;

struct Run {
  Run() = default;
  Run(const Run &) = delete;
  Run &operator=(const Run &) = delete;
  ~Run();

  CURLM *multi = nullptr;
  bool owns_multi = false;  // CurlPerform runs in the transfer's own multi handle
  std::vector<Transfer *> transfers;
  std::vector<CURLcode> codes;
  std::vector<std::string> messages;
  std::vector<bool> ended;
  // Transfers ended by CurlCleanup while the run held them: their handles are released,
  // what the run still reads of them stays until the run goes.
  std::vector<std::unique_ptr<Transfer>> retired;
  bool with_results = false;
  std::string results;  // CurlMultiPerform's results stem, copied before any routine runs
  bool lost = false;    // a stem element of a transfer could not be set
  std::string source;   // the program file whose routines the run calls
  bool source_read = false;
  bool in_routine = false;
  bool abandoned = false;
};

// Routine calls nested deeper than this are refused: the interpreter's own call-back
// corrupts its heap some levels further down.
inline constexpr size_t kMostNestedRoutines = 16;

// A new run of the transfers, innermost on the thread's stack, each transfer marked as
// its run's; null when no memory is left.
Run *StartRun(GlobalData *gd, Transfer *const *transfers, size_t count) noexcept;
// The run returned: its transfers are idle again, and it goes with what it still held.
void EndRun(GlobalData *gd, Run *run) noexcept;

// Marks the runs that the code now calling the package has unwound (see above).
void NoticeUnwinds(GlobalData *gd) noexcept;
// Whether a transfer of a run that is not abandoned holds value for libcurl.
bool SentByARun(GlobalData *gd, const void *value) noexcept;

// Around a routine call of the run: false (nothing to call) when routine calls are
// nested too deep already.
bool BeginRoutineCall(GlobalData *gd, Run &run) noexcept;
void EndRoutineCall(GlobalData *gd, Run &run) noexcept;

// Sets the error variables for a transfer that ended with code: internal error 1, or
// the error of a routine that could not be called, and libcurl's pair with the message.
void ReportTransferFailure(GlobalData *gd, const Transfer &transfer, CURLcode code,
                           const std::string &message) noexcept;
// The error variables describe the call that ran the routines, not the routines' calls.
void ForgetRoutinesErrors(GlobalData *gd) noexcept;

// Called as each transfer ends, with its index and its result; the transfer is out of
// the multi handle by then.
using EndedFunction = void (*)(Run &run, size_t index, CURLcode code) noexcept;

// Adds the run's transfers to its multi handle and runs them until every one has ended.
// A SIGINT, SIGTERM or SIGHUP, or a transfer's own abort, ends what still runs with
// libcurl's "aborted by callback" (the signal goes on to the interpreter); a transfer
// ended by CurlCleanup ends so too. No frame from here down to the routine calls owns
// anything (no destructor to run), since a routine's EXIT jumps over them all.
void RunTransfers(Run &run, EndedFunction ended) noexcept;

// One round of the run's transfers that have not ended: libcurl's work, the ends it
// reports, the routines, the stops (a signal seen since the count signals, a transfer's
// own abort, CurlCleanup); then, when none of them ended and no routine ran, a wait of
// at most poll milliseconds for activity. Returns how many ended. The caller has entered
// the run's code (signals.h).
size_t RunRound(Run &run, uint64_t signals, int poll, EndedFunction ended) noexcept;
