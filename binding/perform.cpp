// CurlPerform: runs the transfer, reports the result, then delivers what it gathered
// into its output and header stems.
#include "errors.h"
#include "functions.h"
#include "handles.h"
#include "runner.h"
#include "state.h"
#include "transfer.h"

#include <string>

namespace {

void Ended(void *context, size_t, CURLcode code) noexcept { *static_cast<CURLcode *>(context) = code; }

// Runs the transfer in its own multi handle, which keeps its connections for the next.
CURLcode Run(Transfer &transfer) noexcept {
  if (!transfer.easy()) return curl_easy_perform(nullptr);
  Transfer *transfers[1] = {&transfer};
  CURLcode code = CURLE_OK;
  RunTransfers(transfer.OwnMulti(), transfers, 1, Ended, &code);
  return code;
}

}  // namespace

LARIAT_FUNCTION(CurlPerform) {
  GlobalData *gd = BeginCurlFunction(Function::CurlPerform, argc, argv);
  if (!gd) return 1;
  std::optional<Transfer *> argument = TransferArgument(gd, argv[0]);
  if (!argument) return RxReturnString(gd, result, "");
  // The null handle is performed as any other, and libcurl refuses it.
  std::unique_ptr<Transfer> detached = *argument ? nullptr : Transfer::Detached(gd);
  Transfer *transfer = *argument ? *argument : detached.get();
  if (!transfer) {
    LARIAT_RAISE(gd, Error::NoMemory);
  } else if (transfer->performing()) {
    LARIAT_RAISE(gd, Error::HandleBusy);
  } else {
    const char frame = 0;
    transfer->Prepare(&frame);
    const CURLcode performed = Run(*transfer);
    std::string message;
    const CURLcode code = transfer->Conclude(performed, &message);
    PackageData(gd)->curl_error = code;
    if (code != CURLE_OK) ReportTransferFailure(gd, *transfer, code, message);
    // The described text, which names libcurl's easy interface.
    RxTraceInternal(gd, "CurlPerform", "curl_easy_perform exited with %d", static_cast<int>(performed));
    // A failed transfer's error says more than a stem element that could not be set.
    if (!transfer->Deliver() && code == CURLE_OK) LARIAT_RAISE(gd, Error::InvalidStem);
  }
  return RxReturnString(gd, result, "");
}
