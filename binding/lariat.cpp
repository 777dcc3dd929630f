// The package descriptor and the hooks it names: the binding's state record made and
// released with each thread's record, the initialiser, the terminator and the
// initialisation exit, and the package constants.
#include "lariat.h"

#include "functions.h"
#include "handles.h"
#include "platform.h"
#include "state.h"

#include <cstring>
#include <iterator>
#include <new>

const PackageConstant LariatConstants[] = {
    {"DIRSEP", CONSTANT_TEXT, 0, "/", 0.0, 0},
    {"KHMATCH_MISMATCH", CONSTANT_NUMBER, CURLKHMATCH_MISMATCH, nullptr, 0.0, 0},
    {"KHMATCH_MISSING", CONSTANT_NUMBER, CURLKHMATCH_MISSING, nullptr, 0.0, 0},
    {"KHMATCH_OK", CONSTANT_NUMBER, CURLKHMATCH_OK, nullptr, 0.0, 0},
    {"KHSTAT_DEFER", CONSTANT_NUMBER, CURLKHSTAT_DEFER, nullptr, 0.0, 0},
    {"KHSTAT_FINE", CONSTANT_NUMBER, CURLKHSTAT_FINE, nullptr, 0.0, 0},
    {"KHSTAT_FINE_ADD_TO_FILE", CONSTANT_NUMBER, CURLKHSTAT_FINE_ADD_TO_FILE, nullptr, 0.0, 0},
    {"KHSTAT_REJECT", CONSTANT_NUMBER, CURLKHSTAT_REJECT, nullptr, 0.0, 0},
    {"KHTYPE_DSS", CONSTANT_NUMBER, CURLKHTYPE_DSS, nullptr, 0.0, 0},
    {"KHTYPE_RSA", CONSTANT_NUMBER, CURLKHTYPE_RSA, nullptr, 0.0, 0},
    {"KHTYPE_RSA1", CONSTANT_NUMBER, CURLKHTYPE_RSA1, nullptr, 0.0, 0},
    {"KHTYPE_UNKNOWN", CONSTANT_NUMBER, CURLKHTYPE_UNKNOWN, nullptr, 0.0, 0},
    {"PATHSEP", CONSTANT_TEXT, 0, ":", 0.0, 0},
    {nullptr, 0, 0, nullptr, 0.0, 0},
};
static_assert(std::size(LariatConstants) == 14, "thirteen package constants and the closing row");

int LariatInitialiser(GlobalData *gd) noexcept {
  RxTraceInternal(gd, "LariatInitialiser", nullptr);
  return 0;
}

int LariatTerminator(GlobalData *gd) noexcept {
  RxTraceInternal(gd, "LariatTerminator", nullptr);
  // libcurl counts its global initialisations; each thread gives back only its own, so
  // the end of one thread's package never tears libcurl down under another's transfers.
  CurlPackageData *data = PackageData(gd);
  if (data->curl_initialised) curl_global_cleanup();
  data->curl_initialised = false;
  // JSON documents hold nothing of libcurl's, and nothing else holds them.
  data->handles.RemoveDocuments();
  return 0;
}

LONG APIENTRY LariatInitHandler(LONG exit_number, LONG subfunction, PEXIT) noexcept {
  GlobalData *gd = GetGlobalData();
  if (!gd) return RXEXIT_HANDLED;
  RxTraceInternal(gd, "LariatInitHandler", "ExitNum %ld Subfun %ld", static_cast<long>(exit_number),
                  static_cast<long>(subfunction));
  CurlPackageData *data = PackageData(gd);
  std::strcpy(data->error_prefix, LARIAT_DEFAULT_ERROR_PREFIX);
  data->infile_size_limit = LARIAT_INFILE_SIZE_LIMIT;
  SetPackageConstants(gd, 0);
  return RXEXIT_HANDLED;
}

namespace {

// The record lives in a tracked block of the thread's GlobalData, as the framework's
// allocation hook gives it.
int CreatePackageData(GlobalData *gd) noexcept {
  void *block = gd->allocate(gd, sizeof(CurlPackageData));
  if (!block) return 1;
  gd->package_data = new (block) CurlPackageData();
  // A decoded body that waits for a routine would otherwise cost far more than it holds.
  platform::HoldLargeBlocksMapped();
  return 0;
}

void ReleasePackageData(GlobalData *gd) noexcept {
  if (auto *data = PackageData(gd)) data->~CurlPackageData();
  gd->release(gd, gd->package_data);
  gd->package_data = nullptr;
}

}  // namespace

const RxPackage LariatPackage = {
    LARIAT_PACKAGE_NAME, "Lariat",          "LARIAT_DEBUG",     "LARIAT_DEBUGFILE", "!LARIAT.!",
    LariatFunctions,     LariatConstants,   "LariatINIT",       LariatInitHandler,  LariatInitialiser,
    LariatTerminator,    CreatePackageData, ReleasePackageData,
};
