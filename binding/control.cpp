// Package control: the hooks the framework and host call, and the functions that load,
// drop, query and configure the package.
#include "errors.h"
#include "functions.h"
#include "handles.h"
#include "lariat.h"
#include "name_lookup.h"
#include "state.h"
#include "stems.h"
#include "versioninfo.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

// The second field of a row says which value counts: text rows fill the string, number rows the
// integer and leave the string null. The row with a null name closes the table.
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
// Adding or removing a constant means changing this number too; it counts the closing row.
static_assert(std::size(LariatConstants) == 14, "thirteen package constants and the closing row");

// Does nothing but trace, yet StartRxPackage is given it as the package's initialiser. The actual
// set-up is split between CurlLoadFuncs, which starts libcurl, and LariatInitHandler, which fills
// in the defaults.
int LariatInitialiser(GlobalData *gd) noexcept {
  RxTraceInternal(gd, "LariatInitialiser", nullptr);
  return 0;
}

int LariatTerminator(GlobalData *gd) noexcept {
  RxTraceInternal(gd, "LariatTerminator", nullptr);
  // libcurl counts its global initialisations; each thread gives back only its own, so
  // the end of one thread's package never tears libcurl down under another's transfers.
  CurlPackageData *data = PackageData(gd);
  // Clearing the flag after the cleanup keeps a second call from giving back an initialisation
  // twice, and lets a later CurlLoadFuncs start libcurl again.
  if (data->curl_initialised) curl_global_cleanup();
  data->curl_initialised = false;
  return 0;
}

// Puts the package settings back to their defaults: error prefix, input file limit, constants and
// empty input stem slots. CurlLoadFuncs also calls it directly, with zeros that matter only to the
// trace. With no package data it has nothing to set and still reports the exit as handled.
LONG APIENTRY LariatInitHandler(LONG exit_number, LONG subfunction, PEXIT) noexcept {
  GlobalData *gd = GetGlobalData();
  if (!gd) return RXEXIT_HANDLED;
  RxTraceInternal(gd, "LariatInitHandler", "ExitNum %ld Subfun %ld", static_cast<long>(exit_number),
                  static_cast<long>(subfunction));
  CurlPackageData *data = PackageData(gd);
  std::strcpy(data->error_prefix, LARIAT_DEFAULT_ERROR_PREFIX);
  data->infile_size_limit = LARIAT_INFILE_SIZE_LIMIT;
  SetPackageConstants(gd, LariatConstants, 0);
  std::fill(std::begin(data->instem_slots), std::end(data->instem_slots), nullptr);
  return RXEXIT_HANDLED;
}

namespace {

// libcurl packs its version one byte per part: 0x07, 0x4b (75) and 0x00 make 7.75.0. The name
// below is what the warning prints, so the two must change together.
constexpr unsigned kOldestSupportedCurl = 0x074b00;
constexpr const char *kOldestSupportedCurlName = "7.75.0-DEV";

bool IsGiven(ULONG argc, PRXSTRING argv, ULONG index) noexcept { return index < argc && argv[index].strptr; }

}  // namespace

// Brings the package up in a fixed order: global data first, since everything after it needs gd,
// then the framework, registration, libcurl, version constants and defaults. It can run again in a
// loaded package; registration and libcurl's start are then skipped, while the defaults are set
// afresh.
LARIAT_FUNCTION(CurlLoadFuncs) {
  GlobalData *gd = CreateGlobalData();
  if (!gd) return 1;
  // Not entered through EnterRxFunction, so no call trace; its error and exit lines
  // still name it rather than the function called before it.
  std::snprintf(gd->current_function, sizeof gd->current_function, "%s", "CurlLoadFuncs");
  int initialised = 0;
  StartRxPackage(gd, LariatInitialiser, LARIAT_CONSTANT_PREFIX, &initialised);
  try {
    // The argument is copied to a std::string to get a terminated name. That copy can run out of
    // memory, in which case the default name is used and loading goes on.
    RxSetAPIDLLName(gd, argc == 1 && argv[0].strptr ? std::string(ArgumentText(argv[0])).c_str() : "curl4");
  } catch (...) {
    RxSetAPIDLLName(gd, "curl4");
  }
  if (RxCheckArgumentCount(gd, "CurlLoadFuncs", static_cast<int>(argc), 0, 1)) return 1;
  // Registers the table only when CURLINIT is not yet known and StartRxPackage left initialised at
  // 0.
  if (!QueryRxFunction(gd, "CURLINIT") && initialised == 0) RegisterRxFunctions(gd, LariatFunctions, nullptr);
  // One successful start per flag, to match the single cleanup in LariatTerminator. After a
  // failure the flag stays false, so no cleanup is owed and the next load tries again.
  if (CurlPackageData *data = PackageData(gd); !data->curl_initialised)
    data->curl_initialised = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
  const curl_version_info_data *info = curl_version_info(static_cast<CURLversion>(8));
  LariatRememberVersionInfo(info);
  if (info) {
    // An older library draws a warning on stderr but does not stop the load: 7.74.0 is 0x074a00,
    // below the limit, and its constants are set all the same.
    if (info->version_num < kOldestSupportedCurl)
      std::fprintf(stderr,
                   "WARNING! Incompatible version of cURL found. The version of cURL found: %s is less than the "
                   "supported version: %s.\n",
                   info->version, kOldestSupportedCurlName);
    LariatSetVersionInfoConstants(gd);
  }
  LariatInitHandler(0, 0, nullptr);
  return RxReturnNumber(gd, result, 0);
}

LARIAT_FUNCTION(CurlDropFuncs) {
  GlobalData *gd = BeginCurlFunction("CurlDropFuncs", argc, argv, 0, 1, ErrorClearing::Never);
  if (!gd) return 1;
  // The length test comes first so that six characters can be compared. "unload" in whatever case
  // asks for the unload; a different argument is accepted and means a plain drop.
  const bool unload = argc == 1 && argv[0].strptr && argv[0].strlength == 6 &&
                      RxCompareNoCase(gd, argv[0].strptr, "UNLOAD", 6) == 0;
  TermRxPackage(gd, LariatTerminator, LariatFunctions, LARIAT_PACKAGE_NAME, unload ? 1 : 0);
  return RxReturnNumber(gd, result, 0);
}

// Answers in two ways. A stem name is filled with the function names and their count; another name
// is looked up and gives 0 when found, 1 when not. Omitting the second argument, or starting it
// with R or r, limits both to functions currently registered, whereas an empty second argument
// does not.
LARIAT_FUNCTION(CurlQueryFunction) {
  GlobalData *gd = BeginCurlFunction("CurlQueryFunction", argc, argv, 1, 2, ErrorClearing::Always);
  if (!gd) return 1;
  const bool registered_only =
      !IsGiven(argc, argv, 1) || (argv[1].strlength > 0 && std::toupper(static_cast<unsigned char>(argv[1].strptr[0])) == 'R');
  const RXSTRING &name = argv[0];
  if (RxIsStemName(name)) {
    StemElements stem(name.strptr);
    unsigned count = 0;
    for (const RexxFunctionEntry *row = LariatFunctions; row->mixed_case_name; ++row) {
      // RexxQueryFunction gives 0 for a registered function. Skipping happens before count goes
      // up, so the stem's elements stay numbered without gaps.
      if (registered_only && RexxQueryFunction(row->mixed_case_name) != 0) continue;
      if (!stem.Set(gd, ++count, row->function_name, std::strlen(row->function_name))) return 1;
    }
    return RxReturnNumber(gd, result, stem.SetCount(gd, count) ? 0 : 1);
  }
  for (const RexxFunctionEntry *row = LariatFunctions; name.strptr && row->mixed_case_name; ++row) {
    // Equal lengths are required first, because the comparison covers only name.strlength
    // characters and a mere prefix of a function's name would match.
    if (std::strlen(row->function_name) != name.strlength ||
        RxCompareNoCase(gd, row->function_name, name.strptr, static_cast<int>(name.strlength)) != 0)
      continue;
    const bool known = RexxQueryFunction(row->mixed_case_name) == 0;
    // A function in the table but not registered gives 1 when only registered ones are asked for,
    // and 0 otherwise.
    return RxReturnNumber(gd, result, !known && registered_only ? 1 : 0);
  }
  return RxReturnNumber(gd, result, 1);
}
