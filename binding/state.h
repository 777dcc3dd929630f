// The binding's per-thread state record, hanging off the thread's GlobalData: the error
// state the error variables mirror, the error-variable prefix, the thread's live
// handles and the legacy form that CurlFormAdd builds. What a transfer uses belongs to
// its handle (transfer.h), not to this record.
#pragma once

#include "handles.h"
#include "runner.h"
#include "rxframe.h"

#include <curl/curl.h>

#include <memory>
#include <vector>

inline constexpr size_t LARIAT_ERROR_PREFIX_SIZE = 351;
inline constexpr const char *LARIAT_DEFAULT_ERROR_PREFIX = "CURLERROR.";
inline constexpr int LARIAT_INFILE_SIZE_LIMIT = 2147483647;

// The legacy multipart form being built: its chain (shared with every transfer given it
// with HTTPPOSTFORM) and the chain's last part, which curl_formadd extends.
struct LegacyForm {
  std::shared_ptr<curl_httppost> first;
  curl_httppost *last = nullptr;
};

struct CurlPackageData {
  int internal_error = 0;
  int curl_error = 0;
  char error_prefix[LARIAT_ERROR_PREFIX_SIZE] = "";
  int infile_size_limit = 0;
  // Whether this thread's package holds one of libcurl's global initialisations.
  bool curl_initialised = false;
  LegacyForm form;
  // The thread's runs, going on or abandoned, innermost last (runner.h).
  std::vector<std::unique_ptr<Run>> runs;
  // The runs of the thread's multi handles, which hold their transfers between waits too.
  std::vector<Run *> staying_runs;
  // Last, so that it goes first: the transfers it ends may still hold the form, and may
  // still be in the multi handle of a run.
  HandleRegistry handles;
};

inline CurlPackageData *PackageData(GlobalData *gd) noexcept {
  return static_cast<CurlPackageData *>(gd->package_data);
}
