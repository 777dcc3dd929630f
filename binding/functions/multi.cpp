// CurlMultiPerform: many transfers at once on the calling thread, through one libcurl
// multi handle; each ends as CurlPerform would have ended it.
#include "errors.h"
#include "functions.h"
#include "handles.h"
#include "name_lookup.h"
#include "runner.h"
#include "signals.h"
#include "state.h"
#include "stems.h"
#include "transfer.h"

#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

constexpr const char *kMulti = "CurlMultiPerform";
constexpr uint64_t kMostConnections = 2147483647;

// The transfers the stem names, in stem order; false with the error raised (8: no stem
// or an element missing, 5: no live handle, 17: a handle twice, 16: one already running,
// 20: one abandoned).
bool NamedTransfers(GlobalData *gd, const RXSTRING &stem, std::vector<Transfer *> &transfers) {
  const long count = RxIsStemName(stem) ? StemCount(gd, ArgumentText(stem)) : -1;
  if (count < 0) return LARIAT_RAISE(gd, Error::InvalidStem), false;
  std::unordered_set<Transfer *> seen;
  for (long i = 1; i <= count; ++i) {
    StemElement element(gd, ArgumentText(stem), i);
    if (!element.ok()) return LARIAT_RAISE(gd, Error::InvalidStem), false;
    const RXSTRING number{element.length(), const_cast<char *>(element.text())};
    std::optional<Transfer *> transfer = TransferArgument(gd, number, TransferUse::Changes);
    if (!transfer) return false;
    if (!*transfer) return LARIAT_RAISE(gd, Error::InvalidHandle), false;
    if (!seen.insert(*transfer).second) return LARIAT_RAISE(gd, Error::HandleTwice), false;
    transfers.push_back(*transfer);
  }
  return true;
}

// Each transfer concluded and delivered as it ends, as CurlPerform ends it.
void Ended(Run &run, size_t i, CURLcode code) noexcept {
  Transfer *transfer = run.transfers[i];
  run.codes[i] = transfer->Conclude(code, &run.messages[i]);
  RxTraceInternal(transfer->gd(), kMulti, "Transfer %ld (handle %llu) exited with %d", static_cast<long>(i + 1),
                  static_cast<unsigned long long>(transfer->number()), static_cast<int>(code));
  if (!transfer->Deliver()) run.lost = true;
}

// results.i and results.i.ERRM for every transfer, and results.0; false when any of
// them could not be set.
bool SetResults(GlobalData *gd, std::string_view stem, const Run &run) {
  StemElements results(stem);
  bool set = true;
  for (size_t i = 0; i < run.codes.size(); ++i) {
    const std::string code = std::to_string(static_cast<int>(run.codes[i]));
    results.Set(gd, static_cast<long>(i + 1), code.data(), code.size());
    std::string name = std::string(stem) + std::to_string(i + 1) + ".ERRM";
    const std::string &message = run.messages[i];
    const std::string text = message.empty() && run.codes[i] != CURLE_OK ? CurlErrorName(run.codes[i]) : message;
    set = SetRexxVariable(gd, name.data(), name.size(), text.data(), text.size()) == 0 && set;
  }
  return results.SetCount(gd, static_cast<long>(run.codes.size())) && !results.lost() && set;
}

// A run of the transfers the arguments name, with everything it needs from them after
// the routines ran copied; null with the error raised when the input is bad.
Run *Prepare(GlobalData *gd, ULONG argc, PRXSTRING argv) {
  std::vector<Transfer *> transfers;
  if (!NamedTransfers(gd, argv[0], transfers)) return nullptr;
  const bool with_results = HasText(argc, argv, 1);
  if (with_results && !RxIsStemName(argv[1])) return LARIAT_RAISE(gd, Error::InvalidStem), nullptr;
  // libcurl takes a long; a larger count would wrap into a different limit.
  uint64_t max_connections = 0;
  if (HasText(argc, argv, 2) &&
      (RxStrToUINT64(gd, &argv[2], &max_connections) != 0 || max_connections > kMostConnections))
    return LARIAT_RAISE(gd, Error::InvalidNumber), nullptr;
  std::string results(with_results ? ArgumentText(argv[1]) : std::string_view());
  CURLM *multi = curl_multi_init();
  if (multi) curl_multi_setopt(multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, static_cast<long>(max_connections));
  Run *run = StartRun(gd, transfers.data(), transfers.size());
  if (!run) {
    curl_multi_cleanup(multi);
    return LARIAT_RAISE(gd, Error::NoMemory), nullptr;
  }
  run->multi = multi;
  run->owns_multi = true;
  run->with_results = with_results;
  run->results.swap(results);
  return run;
}

// After the run: the error variables for the first failed transfer, the results stem.
long Report(GlobalData *gd, const Run &run) {
  long failed = 0;
  size_t first = run.codes.size();
  for (size_t i = 0; i < run.codes.size(); ++i) {
    if (run.codes[i] == CURLE_OK) continue;
    ++failed;
    if (first == run.codes.size()) first = i;
  }
  ForgetRoutinesErrors(gd);
  PackageData(gd)->curl_error = failed ? run.codes[first] : CURLE_OK;
  if (failed)
    ReportTransferFailure(gd, *run.transfers[first], run.codes[first], run.messages[first]);
  else if (run.lost)
    LARIAT_RAISE(gd, Error::InvalidStem);
  if (run.with_results) {
    try {
      if (!SetResults(gd, run.results, run)) LARIAT_RAISE(gd, Error::InvalidStem);
    } catch (const std::bad_alloc &) {
      LARIAT_RAISE(gd, Error::NoMemory);
    }
  }
  return failed;
}

// Nothing here owns anything while the routines run.
int Perform(GlobalData *gd, ULONG argc, PRXSTRING argv, PRXSTRING result) {
  Run *run = Prepare(gd, argc, argv);
  if (!run) return RxReturnString(gd, result, "");
  RunTransfers(*run, Ended);
  const long failed = Report(gd, *run);
  EndRun(gd, run);
  PassOnHeldSignals();
  return RxReturnNumber(gd, result, failed);
}

}  // namespace

LARIAT_FUNCTION(CurlMultiPerform) {
  GlobalData *gd = BeginCurlFunction(Function::CurlMultiPerform, argc, argv);
  if (!gd) return 1;
  try {
    return Perform(gd, argc, argv, result);
  } catch (const std::bad_alloc &) {
    LARIAT_RAISE(gd, Error::NoMemory);
    return RxReturnString(gd, result, "");
  }
}
