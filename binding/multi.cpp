// CurlMultiPerform: many transfers at once on the calling thread, through one libcurl
// multi handle; each ends as CurlPerform would have ended it.
#include "errors.h"
#include "functions.h"
#include "handles.h"
#include "name_lookup.h"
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

// How one transfer of the call ended.
struct Ended {
  Transfer *transfer;
  CURLcode code = CURLE_OK;
  std::string message;
};

// The transfers the stem names, in stem order; false with the error raised (8: no stem
// or an element missing, 5: no live handle, 17: a handle twice, 16: one already running).
bool NamedTransfers(GlobalData *gd, const RXSTRING &stem, std::vector<Ended> &transfers) {
  // Text that is no stem name becomes -1 and so shares the error of a missing count. A count of 0
  // is accepted: nothing runs, and the call returns 0.
  const long count = RxIsStemName(stem) ? StemCount(gd, ArgumentText(stem)) : -1;
  if (count < 0) return LARIAT_RAISE(gd, Error::InvalidStem), false;
  std::unordered_set<Transfer *> seen;
  for (long i = 1; i <= count; ++i) {
    StemElement element(gd, ArgumentText(stem), i);
    if (!element.ok()) return LARIAT_RAISE(gd, Error::InvalidStem), false;
    const RXSTRING number{element.length(), const_cast<char *>(element.text())};
    // An empty optional means the argument was refused with its error raised; a null pointer
    // inside it means no live handle, which is raised here.
    std::optional<Transfer *> transfer = TransferArgument(gd, number);
    if (!transfer) return false;
    if (!*transfer) return LARIAT_RAISE(gd, Error::InvalidHandle), false;
    // Duplicates are found by the transfer itself, not by the element's text. The same easy handle
    // cannot be in the multi handle twice.
    if (!seen.insert(*transfer).second) return LARIAT_RAISE(gd, Error::HandleTwice), false;
    if ((*transfer)->performing()) return LARIAT_RAISE(gd, Error::HandleBusy), false;
    transfers.push_back({*transfer, CURLE_OK, {}});
  }
  return true;
}

// Runs the transfers to their ends, each concluded and delivered as it ends. Whatever
// may throw is done before the first transfer starts.
void RunAll(GlobalData *gd, std::vector<Ended> &transfers, long max_connections) {
  // Holds the transfers not yet ended. Each entry is erased just before its transfer ends, so none
  // is concluded twice and what is left after the loop is what never finished.
  std::unordered_map<CURL *, size_t> index;
  for (size_t i = 0; i < transfers.size(); ++i) index.emplace(transfers[i].transfer->easy(), i);
  CURLM *multi = curl_multi_init();
  // The easy handle leaves the multi handle before Conclude and Deliver work on the transfer.
  // Removing one that was never added does no harm.
  auto end = [&](size_t i, CURLcode code) {
    Ended &ended = transfers[i];
    curl_multi_remove_handle(multi, ended.transfer->easy());
    ended.code = ended.transfer->Conclude(code, &ended.message);
    // The trace shows the code the transfer ended with; the results get the code Conclude returns,
    // which may differ.
    RxTraceInternal(gd, kMulti, "Transfer %ld (handle %llu) exited with %d", static_cast<long>(i + 1),
                    static_cast<unsigned long long>(ended.transfer->number()), static_cast<int>(code));
    ended.transfer->Deliver();
  };
  if (multi) curl_multi_setopt(multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, max_connections);
  size_t running = 0;
  for (size_t i = 0; i < transfers.size(); ++i) {
    Transfer *transfer = transfers[i].transfer;
    transfer->Prepare();
    if (!multi || curl_multi_add_handle(multi, transfer->easy()) != CURLM_OK) {
      index.erase(transfer->easy());
      end(i, CURLE_OUT_OF_MEMORY);
      continue;
    }
    // Counts the transfers whose end has not been handled yet. libcurl's own count drops before
    // their messages are read, so the loop does not rely on it.
    ++running;
  }
  while (running > 0) {
    int still = 0;
    if (curl_multi_perform(multi, &still) != CURLM_OK) break;
    int queued = 0;
    while (CURLMsg *message = curl_multi_info_read(multi, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      auto found = index.find(message->easy_handle);
      if (found == index.end()) continue;
      const size_t i = found->second;
      index.erase(found);
      // The result is passed by value before end removes the handle, because libcurl's message
      // does not survive that removal.
      end(i, message->data.result);
      --running;
    }
    // Returns early on socket activity, otherwise after a second. Without the check on running,
    // the last transfer could be followed by a useless wait.
    if (running > 0 && curl_multi_poll(multi, nullptr, 0, 1000, nullptr) != CURLM_OK) break;
  }
  // Whatever the multi interface could not finish ends as a failed transfer.
  for (auto &[easy, i] : index) end(i, CURLE_OUT_OF_MEMORY);
  curl_multi_cleanup(multi);
}

// results.i and results.i.ERRM for every transfer, and results.0.
void SetResults(GlobalData *gd, std::string_view stem, const std::vector<Ended> &transfers) {
  StemElements results(stem);
  for (size_t i = 0; i < transfers.size(); ++i) {
    const Ended &ended = transfers[i];
    const std::string code = std::to_string(static_cast<int>(ended.code));
    results.Set(gd, static_cast<long>(i + 1), code.data(), code.size());
    // With the stem R. and i = 1 the name is R.2.ERRM, since stem elements count from 1.
    std::string name = std::string(stem) + std::to_string(i + 1) + ".ERRM";
    const std::string text =
        ended.message.empty() && ended.code != CURLE_OK ? CurlErrorName(ended.code) : ended.message;
    SetRexxVariable(gd, name.data(), name.size(), text.data(), text.size());
  }
  results.SetCount(gd, static_cast<long>(transfers.size()));
}

int Perform(GlobalData *gd, ULONG argc, PRXSTRING argv, PRXSTRING result) {
  std::vector<Ended> transfers;
  if (!NamedTransfers(gd, argv[0], transfers)) return RxReturnString(gd, result, "");
  const bool with_results = HasText(argc, argv, 1);
  if (with_results && !RxIsStemName(argv[1])) {
    LARIAT_RAISE(gd, Error::InvalidStem);
    return RxReturnString(gd, result, "");
  }
  // Stays 0 when the argument is left out or empty, which libcurl takes as no limit.
  uint32_t max_connections = 0;
  if (HasText(argc, argv, 2) && RxStrToULong(gd, &argv[2], &max_connections) != 0) {
    LARIAT_RAISE(gd, Error::InvalidNumber);
    return RxReturnString(gd, result, "");
  }
  // All arguments have been checked by now, so a bad one is reported before any transfer starts.
  RunAll(gd, transfers, static_cast<long>(max_connections));
  if (with_results) SetResults(gd, ArgumentText(argv[1]), transfers);
  long failed = 0;
  // First in stem order, not in time: if the third transfer fails and then the second, the second
  // is reported and the call returns 2.
  const Ended *first = nullptr;
  for (const Ended &ended : transfers) {
    if (ended.code == CURLE_OK) continue;
    ++failed;
    if (!first) first = &ended;
  }
  PackageData(gd)->curl_error = first ? first->code : CURLE_OK;
  if (first) {
    LARIAT_RAISE(gd, Error::CurlError);
    SetCURLError(gd, first->code, first->message.c_str());
  }
  return RxReturnNumber(gd, result, failed);
}

}  // namespace

LARIAT_FUNCTION(CurlMultiPerform) {
  GlobalData *gd = BeginCurlFunction(Function::CurlMultiPerform, argc, argv);
  if (!gd) return 1;
  // Keeps an allocation failure from crossing into the interpreter as a C++ exception.
  try {
    return Perform(gd, argc, argv, result);
  } catch (const std::bad_alloc &) {
    LARIAT_RAISE(gd, Error::NoMemory);
    return RxReturnString(gd, result, "");
  }
}
