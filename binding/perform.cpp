// CurlPerform: runs the transfer, reports the result, then delivers what it gathered
// into its output and header stems.
#include "errors.h"
#include "functions.h"
#include "handles.h"
#include "state.h"
#include "transfer.h"

#include <string>

namespace {

// The result of one transfer, however it was run, in the error variables (set only on
// failure).
void EndTransfer(GlobalData *gd, Transfer &transfer, CURLcode code) noexcept {
  std::string message;
  code = transfer.Conclude(code, &message);
  PackageData(gd)->curl_error = code;
  if (code != CURLE_OK) {
    LARIAT_RAISE(gd, Error::CurlError);
    SetCURLError(gd, code, message.c_str());
  }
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
    transfer->Prepare();
    const CURLcode code = curl_easy_perform(transfer->easy());
    EndTransfer(gd, *transfer, code);
    RxTraceInternal(gd, "CurlPerform", "curl_easy_perform exited with %d", static_cast<int>(code));
    transfer->Deliver();
  }
  return RxReturnString(gd, result, "");
}
