// CurlShareInit, CurlShareSetopt and CurlShareCleanup, and the SHARE option of a transfer.
#include "share.h"

#include "errors.h"
#include "functions.h"
#include "handle_function.h"
#include "handles.h"
#include "name_lookup.h"
#include "transfer.h"

#include <iterator>
#include <new>

namespace {

// libcurl's answers of its share interface, by number, for the error variables.
constexpr const char *kShareAnswers[] = {
    "CURLSHE_OK", "CURLSHE_BAD_OPTION", "CURLSHE_IN_USE", "CURLSHE_INVALID", "CURLSHE_NOMEM", "CURLSHE_NOT_BUILT_IN",
};
// The table is indexed by the code itself, so headers that define another answer stop the build
// here until it gets a name.
static_assert(std::size(kShareAnswers) == CURLSHE_LAST, "a name for each answer of libcurl's share interface");

void ReportShareFailure(GlobalData *gd, CURLSHcode code) noexcept {
  // The running libcurl can be newer than the headers: a code at or past CURLSHE_LAST takes
  // libcurl's own message, so the index stays inside the table.
  LARIAT_CURL_ANSWER(gd, code, code < CURLSHE_LAST ? kShareAnswers[code] : curl_share_strerror(code));
}

struct ShareOptionRow {
  std::string_view name;
  CURLSHoption option;
};

// The names stand without libcurl's prefix, which SetOption hands to ArgumentRow separately.
constexpr ShareOptionRow kShareOptions[] = {
    {"SHARE", CURLSHOPT_SHARE},
    {"UNSHARE", CURLSHOPT_UNSHARE},
};

struct ShareDataRow {
  std::string_view name;
  curl_lock_data data;
};

constexpr ShareDataRow kShareData[] = {
    {"COOKIE", CURL_LOCK_DATA_COOKIE},   {"DNS", CURL_LOCK_DATA_DNS}, {"SSL_SESSION", CURL_LOCK_DATA_SSL_SESSION},
    {"CONNECT", CURL_LOCK_DATA_CONNECT}, {"PSL", CURL_LOCK_DATA_PSL},
};

}  // namespace

std::unique_ptr<ShareHandle> ShareHandle::Create() noexcept {
  CURLSH *share = curl_share_init();
  if (!share) return nullptr;
  std::unique_ptr<ShareHandle> made(new (std::nothrow) ShareHandle(share));
  // With no object made, no destructor will run for the share, so it is released here.
  if (!made) curl_share_cleanup(share);
  return made;
}

ShareHandle::~ShareHandle() {
  // Null after a successful Cleanup, so the share is not released twice.
  if (share_) curl_share_cleanup(share_);
}

bool ShareHandle::Cleanup(CURLSHcode *code) noexcept {
  *code = curl_share_cleanup(share_);
  // A share still in use stays alive in libcurl; share_ is kept so that a later Cleanup or the
  // destructor can end it.
  if (*code != CURLSHE_OK) return false;
  share_ = nullptr;
  return true;
}

Outcome SetShare(GlobalData *gd, Transfer &transfer, const RXSTRING &value) noexcept {
  ShareHandle *share = nullptr;
  if (HasText(value)) {
    std::optional<ShareHandle *> named = ShareArgument(gd, value);
    if (!named) return Outcome::Refused;
    share = *named;
  }
  // An empty value leaves share null, and a null CURLOPT_SHARE detaches the transfer from the
  // share it had.
  CURLSH *handle = share ? share->share() : nullptr;
  if (const Outcome outcome = SetoptResult(gd, curl_easy_setopt(transfer.easy(), CURLOPT_SHARE, handle));
      outcome != Outcome::Set)
    return outcome;
  // Recorded only once libcurl has accepted the change, so a refused one leaves the transfer's
  // record as it was.
  transfer.set_share(handle);
  // libcurl shares cookies only between handles whose cookie engine is on.
  if (share && share->cookies()) return SetoptResult(gd, curl_easy_setopt(transfer.easy(), CURLOPT_COOKIEFILE, ""));
  return Outcome::Set;
}

LARIAT_FUNCTION(CurlShareInit) {
  GlobalData *gd = BeginCurlFunction(Function::CurlShareInit, argc, argv, ErrorClearing::Always);
  if (!gd) return 1;
  // Create gives null both when libcurl fails and when memory runs out, so the two cases arrive
  // here alike.
  return ReturnNewHandle(gd, Function::CurlShareInit, "curl_share_init", ShareHandle::Create(), result);
}

namespace {

void SetOption(GlobalData *gd, ShareHandle &share, PRXSTRING argv) noexcept {
  const ShareOptionRow *option = ArgumentRow(gd, kShareOptions, argv[1], "CURLSHOPT_");
  if (!option) return;
  const ShareDataRow *data = ArgumentRow(gd, kShareData, argv[2], "CURL_LOCK_DATA_");
  if (!data) return;
  const CURLSHcode code = curl_share_setopt(share.share(), option->option, data->data);
  // The cookie flag follows only a change libcurl accepted: SHARE with COOKIE sets it, UNSHARE
  // with COOKIE clears it, and DNS leaves it alone. SetShare reads it later to decide whether a
  // transfer needs its cookie engine turned on.
  if (code != CURLSHE_OK)
    ReportShareFailure(gd, code);
  else if (data->data == CURL_LOCK_DATA_COOKIE)
    share.set_cookies(option->option == CURLSHOPT_SHARE);
}

// libcurl's share ends first and its number is removed after. If libcurl refuses because a
// transfer still uses the share, the number stays valid and the program can clean up again later.
void CleanUp(GlobalData *gd, ShareHandle &share, PRXSTRING argv) noexcept {
  CURLSHcode code = CURLSHE_OK;
  if (!share.Cleanup(&code))
    ReportShareFailure(gd, code);
  else if (std::optional<HandleNumber> number = HandleArgumentNumber(gd, argv[0]))
    Handles(gd).RemoveShare(*number);
}

}  // namespace

LARIAT_FUNCTION(CurlShareSetopt) {
  return CallOnHandle(Function::CurlShareSetopt, argc, argv, result, ShareArgument, SetOption);
}

LARIAT_FUNCTION(CurlShareCleanup) {
  return CallOnHandle(Function::CurlShareCleanup, argc, argv, result, ShareArgument, CleanUp);
}
