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

namespace {

// One byte each for major, minor and patch: 0x07, 0x4b (75) and 0x00. Change it together with the
// name below, which is what the warning prints.
constexpr unsigned kOldestSupportedCurl = 0x074b00;
constexpr const char *kOldestSupportedCurlName = "7.75.0-DEV";

}  // namespace

LARIAT_FUNCTION(CurlLoadFuncs) {
  GlobalData *gd = CreateGlobalData(&LariatPackage);
  if (!gd) return 1;
  const FunctionRow &row = RowOf(Function::CurlLoadFuncs);
  // Not entered through EnterRxFunction, so no call trace; its error and exit lines
  // still name it rather than the function called before it.
  RxSetFunctionName(gd, row.name.data());
  int initialised = 0;
  StartRxPackage(gd, RxStart::WithInitialiser, &initialised);
  try {
    // The argument is copied into a string to get a closing NUL. That copy can throw, and an
    // exception must not leave this noexcept function, so the default name is used then.
    RxSetAPIDLLName(gd, argc == 1 && argv[0].strptr ? std::string(ArgumentText(argv[0])).c_str() : "curl4");
  } catch (...) {
    RxSetAPIDLLName(gd, "curl4");
  }
  if (RxCheckArgumentCount(gd, row.name.data(), static_cast<int>(argc), row.minimum, row.maximum)) return 1;
  // Registers the functions only if CURLINIT is unknown and the package start left initialised at
  // 0, so a repeated load does not register them again.
  if (!QueryRxFunction(gd, "CURLINIT") && initialised == 0) RegisterRxFunctions(gd, nullptr);
  // The flag is set on success alone, so a later load tries a failed initialisation again.
  if (CurlPackageData *data = PackageData(gd); !data->curl_initialised)
    data->curl_initialised = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
  const curl_version_info_data *info = curl_version_info(static_cast<CURLversion>(8));
  LariatRememberVersionInfo(info);
  if (info) {
    // An old libcurl gets a warning, but loading goes on and still returns 0.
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
  GlobalData *gd = BeginCurlFunction(Function::CurlDropFuncs, argc, argv, ErrorClearing::Never);
  if (!gd) return 1;
  // Only the six letters UNLOAD, in either case, ask for unloading; another value is ignored and
  // the functions are just dropped.
  const bool unload =
      argc == 1 && argv[0].strptr && argv[0].strlength == 6 && RxCompareNoCase(gd, argv[0].strptr, "UNLOAD", 6) == 0;
  TermRxPackage(gd, LARIAT_PACKAGE_NAME, unload ? 1 : 0);
  return RxReturnNumber(gd, result, 0);
}

LARIAT_FUNCTION(CurlQueryFunction) {
  GlobalData *gd = BeginCurlFunction(Function::CurlQueryFunction, argc, argv, ErrorClearing::Always);
  if (!gd) return 1;
  // Without a second argument, or with one starting with R or r, a function must be registered to
  // count; otherwise being in the table is enough.
  const bool registered_only =
      !IsGiven(argc, argv, 1) ||
      (argv[1].strlength > 0 && std::toupper(static_cast<unsigned char>(argv[1].strptr[0])) == 'R');
  const RXSTRING &name = argv[0];
  // A stem receives the matching names in elements 1 to count, then the count itself. The loop
  // ends at the table's empty closing row.
  if (RxIsStemName(name)) {
    StemElements stem(ArgumentText(name));
    unsigned count = 0;
    for (const RexxFunctionEntry *row = LariatFunctions; row->mixed_case_name; ++row) {
      if (registered_only && RexxQueryFunction(row->mixed_case_name) != 0) continue;
      if (!stem.Set(gd, ++count, row->function_name, std::strlen(row->function_name))) return 1;
    }
    return RxReturnNumber(gd, result, stem.SetCount(gd, count) ? 0 : 1);
  }
  const FunctionRow *row = FindFullNamedRow(gd, kFunctionRows, ArgumentText(name));
  if (!row) return RxReturnNumber(gd, result, 1);
  const bool known = RexxQueryFunction(row->name.data()) == 0;
  // 0 means found and 1 not found. A function in the table but not registered gives 1 when
  // registration is asked for, else 0.
  return RxReturnNumber(gd, result, !known && registered_only ? 1 : 0);
}
