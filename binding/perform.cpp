// CurlPerform: runs the transfer, then delivers what it gathered into the pending
// output and header stems, closes the transfer's files and reports the result.
#include "callbacks.h"
#include "errors.h"
#include "functions.h"
#include "handles.h"
#include "options.h"
#include "setopt_kinds.h"
#include "state.h"
#include "stems.h"
#include "values.h"

#include <cstdlib>
#include <cstring>

namespace {

// Splits the gathered body, up to its first zero byte, at every whole delimiter into the
// elements 1, 2, ... of the output stem.
void SplitIntoStem(GlobalData *gd, CurlPackageData *data) noexcept {
  StemElements stem(PendingStem(gd, data->outstem_row));
  if (data->outstem_buffer)
    SplitAtDelimiter(data->outstem_buffer, data->outstem_delimiter ? data->outstem_delimiter : "\n",
                     [&](std::string_view line) { stem.Set(gd, ++data->outstem_count, line.data(), line.size()); });
  stem.SetCount(gd, data->outstem_count);
}

void CompleteOutputStem(GlobalData *gd, CurlPackageData *data) noexcept {
  RxTraceInternal(gd, "CurlPerform", "Using OUTSTEM");
  SplitIntoStem(gd, data);
  ReleasePendingStem(gd, data->outstem_row);
  data->outstem_length = 0;
  data->outstem_capacity = 0;
  data->outstem_count = 0;
  data->outstem_row = 0;
  std::free(data->outstem_buffer);
  std::free(data->outstem_delimiter);
  data->outstem_buffer = nullptr;
  data->outstem_delimiter = nullptr;
}

void CompleteHeaderStem(GlobalData *gd, CurlPackageData *data) noexcept {
  RxTraceInternal(gd, "CurlPerform", "Using HEADERSTEM");
  StemElements(PendingStem(gd, data->headerstem_row)).SetCount(gd, data->headerstem_count);
  ReleasePendingStem(gd, data->headerstem_row);
  data->headerstem_count = 0;
  data->headerstem_row = 0;
}

}  // namespace

LARIAT_FUNCTION(CurlPerform) {
  GlobalData *gd = BeginCurlFunction(Function::CurlPerform, argc, argv);
  if (!gd) return 1;
  std::optional<void *> argument = HandleArgument(gd, argv[0], HandleKind::Easy);
  if (!argument) return RxReturnString(gd, result, "");
  CURL *handle = static_cast<CURL *>(*argument);
  CurlPackageData *data = PackageData(gd);
  data->error_buffer[0] = '\0';
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, data->error_buffer);
  RxTraceInternal(gd, "CurlPerform", "Set ERRORBUFFER OK");
  const CURLcode code = curl_easy_perform(handle);
  data->curl_error = code;
  if (code != CURLE_OK) {
    LARIAT_RAISE(gd, Error::CurlError);
    SetCURLError(gd, code, data->error_buffer);
  }
  RxTraceInternal(gd, "CurlPerform", "curl_easy_perform exited with %d", static_cast<int>(code));
  if (data->outstem_row) CompleteOutputStem(gd, data);
  if (data->headerstem_row) CompleteHeaderStem(gd, data);
  EndTransferValues(gd, handle);
  // The buffer belongs to the thread's state, which may outlive the handle's use of it.
  if (handle) curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, nullptr);
  return RxReturnString(gd, result, "");
}
