// CurlPerform: runs the transfer, reports the result, then delivers what it gathered
// into its output and header stems.
#include "errors.h"
#include "functions.h"
#include "handles.h"
#include "runner.h"
#include "signals.h"
#include "state.h"
#include "transfer.h"

#include <string>

namespace {

void Ended(Run &run, size_t index, CURLcode code) noexcept { run.codes[index] = code; }

// The transfer's end, as libcurl's result says, for the program.
void Report(GlobalData *gd, Transfer &transfer, CURLcode performed) noexcept {
  std::string message;
  const CURLcode code = transfer.Conclude(performed, &message);
  PackageData(gd)->curl_error = code;
  if (code != CURLE_OK) ReportTransferFailure(gd, transfer, code, message);
  // The described text, which names libcurl's easy interface.
  RxTraceInternal(gd, "CurlPerform", "curl_easy_perform exited with %d", static_cast<int>(performed));
  // A failed transfer's error says more than a stem element that could not be set.
  if (!transfer.Deliver() && code == CURLE_OK) LARIAT_RAISE(gd, Error::InvalidStem);
}

// The null handle is performed as any other, and libcurl refuses it; no routine runs.
void PerformDetached(GlobalData *gd) noexcept {
  std::unique_ptr<Transfer> detached = Transfer::Detached(gd);
  if (!detached) {
    LARIAT_RAISE(gd, Error::NoMemory);
    return;
  }
  detached->Prepare(nullptr);
  Report(gd, *detached, curl_easy_perform(nullptr));
}

// The run's transfer in its own multi handle, which keeps its connections for the next.
// Nothing here owns anything while the routines run.
void Perform(GlobalData *gd, Transfer *transfer) noexcept {
  Run *run = StartRun(gd, &transfer, 1);
  if (!run) {
    LARIAT_RAISE(gd, Error::NoMemory);
    return;
  }
  run->multi = transfer->OwnMulti();
  RunTransfers(*run, Ended);
  ForgetRoutinesErrors(gd);
  Report(gd, *transfer, run->codes[0]);
  EndRun(gd, run);
}

}  // namespace

LARIAT_FUNCTION(CurlPerform) {
  GlobalData *gd = BeginCurlFunction(Function::CurlPerform, argc, argv);
  if (!gd) return 1;
  std::optional<Transfer *> argument = TransferArgument(gd, argv[0], TransferUse::Changes);
  if (!argument) return RxReturnString(gd, result, "");
  if (*argument)
    Perform(gd, *argument);
  else
    PerformDetached(gd);
  PassOnHeldSignals();
  return RxReturnString(gd, result, "");
}
