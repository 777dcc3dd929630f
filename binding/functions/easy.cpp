// The functions that create, reset and end a transfer handle.
#include "errors.h"
#include "functions.h"
#include "handles.h"
#include "multi_handle.h"
#include "transfer.h"

LARIAT_FUNCTION(CurlInit) {
  GlobalData *gd = BeginCurlFunction(Function::CurlInit, argc, argv, ErrorClearing::Always);
  if (!gd) return 1;
  // The described trace of the step that once emptied the thread's option values.
  RxTraceInternal(gd, "init_options", nullptr);
  std::unique_ptr<Transfer> transfer = Transfer::Create(gd);
  CURL *easy = transfer ? transfer->easy() : nullptr;
  HandleNumber number = transfer ? Handles(gd).Add(std::move(transfer)) : 0;
  if (easy && !number) LARIAT_RAISE(gd, Error::NoMemory);
  RxTraceInternal(gd, "CurlInit",
                  "After curl_easy_init: handle is %lld sizeof long long is %d sizeof void* is %d sizeof CURL * is %d",
                  static_cast<long long>(number), static_cast<int>(sizeof(long long)), static_cast<int>(sizeof(void *)),
                  static_cast<int>(sizeof(CURL *)));
  // A described trace line, from an interpreter without RexxCallBack.
  RxTraceInternal(gd, "CurlInit", "RexxCallback unavailable: Other Interpreter");
  // The handle travels as a number; 0 (none) gives the empty result.
  return RxReturnPointer(gd, result, reinterpret_cast<void *>(static_cast<uintptr_t>(number)));
}

LARIAT_FUNCTION(CurlCleanup) {
  GlobalData *gd = BeginCurlFunction(Function::CurlCleanup, argc, argv);
  if (!gd) return 1;
  std::optional<Transfer *> transfer = TransferArgument(gd, argv[0], TransferUse::Ends);
  if (!transfer) return RxReturnNumber(gd, result, RowOf(Error::InvalidHandle).number);
  // A transfer in a multi handle leaves it first, unless the multi handle is waiting: the
  // wait's run then ends it by abort, as any run does.
  if (*transfer && (*transfer)->multi_handle()) LeaveMultiHandle(gd, **transfer);
  if (*transfer) Handles(gd).RemoveTransfer((*transfer)->number());
  return RxReturnString(gd, result, "");
}

LARIAT_FUNCTION(CurlReset) {
  GlobalData *gd = BeginCurlFunction(Function::CurlReset, argc, argv);
  if (!gd) return 1;
  std::optional<Transfer *> transfer = TransferArgument(gd, argv[0], TransferUse::Changes);
  // libcurl does not accept a null handle here.
  if (transfer && *transfer) {
    curl_easy_reset((*transfer)->easy());
    // Its options are libcurl's defaults now, so it refers to none of the values kept.
    (*transfer)->Reset();
  }
  return RxReturnString(gd, result, "");
}
