// CurlVariable: reading and changing the package's settings, and listing its tables.
#include "curl_options.h"
#include "errors.h"
#include "functions.h"
#include "handles.h"
#include "info_table.h"
#include "lariat.h"
#include "listing.h"
#include "name_lookup.h"
#include "options.h"
#include "state.h"
#include "versioninfo.h"

#include <cstdarg>
#include <cstring>
#include <string>
#include <string_view>

namespace {

enum class PackageVariable { Debug, DebugFile, Error, Version, ConstantPrefix, ListSetopt, ListGetinfo, ListCurlopt };

struct PackageVariableEntry {
  std::string_view name;
  PackageVariable variable;
};

constexpr PackageVariableEntry kPackageVariables[] = {
    {"DEBUG", PackageVariable::Debug},
    {"DEBUGFILE", PackageVariable::DebugFile},
    {"ERROR", PackageVariable::Error},
    {"VERSION", PackageVariable::Version},
    {"CONSTANTPREFIX", PackageVariable::ConstantPrefix},
    {"LISTSETOPT", PackageVariable::ListSetopt},
    {"LISTGETINFO", PackageVariable::ListGetinfo},
    {"LISTCURLOPT", PackageVariable::ListCurlopt},
};

// A formatted text, returned as a string result.
int ReturnText(GlobalData *gd, PRXSTRING result, const char *format, ...) noexcept
    __attribute__((format(printf, 3, 4)));

int ReturnText(GlobalData *gd, PRXSTRING result, const char *format, ...) noexcept {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return RxReturnString(gd, result, text);
}

// What a listing variable lists: the option table, the information table, or every
// option of libcurl's as NAME:KIND.
std::vector<std::string> Listed(GlobalData *gd, PackageVariable variable) {
  if (variable == PackageVariable::ListSetopt) return listing::Entries(kOptionTable);
  if (variable == PackageVariable::ListGetinfo) return listing::Entries(kInfoTable);
  std::vector<std::string> entries;
  ForEachCurlOption(gd, [&](std::string_view name, std::string_view kind) {
    entries.push_back(std::string(name).append(":").append(kind));
  });
  return entries;
}

int ReadPackageVariable(GlobalData *gd, PackageVariable variable, PRXSTRING result) {
  switch (variable) {
    case PackageVariable::Debug: return ReturnText(gd, result, "%d", static_cast<int>(RxGetRunFlags(gd)));
    case PackageVariable::DebugFile: return RxReturnString(gd, result, RxGetTraceFile(gd));
    case PackageVariable::Error: return RxReturnString(gd, result, PackageData(gd)->error_prefix);
    case PackageVariable::Version:
      return ReturnText(gd, result, "%s %s %s %s", LARIAT_PACKAGE_NAME, LARIAT_PACKAGE_VERSION, LARIAT_PACKAGE_DATE,
                        curl_version());
    case PackageVariable::ConstantPrefix: return RxReturnString(gd, result, RxGetConstantPrefix(gd));
    case PackageVariable::ListSetopt:
    case PackageVariable::ListGetinfo:
    case PackageVariable::ListCurlopt: return listing::AsText(gd, result, Listed(gd, variable));
  }
  return RxReturnString(gd, result, "");
}

int SetPackageVariable(GlobalData *gd, PackageVariable variable, const RXSTRING &value, PRXSTRING result) {
  const std::string text(ArgumentText(value));
  switch (variable) {
    case PackageVariable::Debug: {
      uint32_t flags = 0;
      if (RxStrToULong(gd, &value, &flags) != 0)
        return RxReturnString(gd, result, "ERROR: Invalid DEBUG value. Cannot set variable; DEBUG");
      RxSetRunFlags(gd, flags);
      return RxReturnNumber(gd, result, 0);
    }
    case PackageVariable::DebugFile:
      // A name with a NUL byte would open another file than the one named.
      if (HoldsNul(value)) {
        LARIAT_RAISE(gd, Error::InvalidFile);
        return RxReturnNumber(gd, result, 1);
      }
      return RxReturnNumber(gd, result, RxSetTraceFile(gd, text.c_str()));
    case PackageVariable::Error: {
      CurlPackageData *data = PackageData(gd);
      // A prefix the record cannot hold is refused rather than cut to other variables' names;
      // one that cannot begin a variable's name would make every error unseen.
      if (!RxIsNamePrefix(text.data(), text.size()))
        LARIAT_RAISE(gd, Error::InvalidStem);
      else if (text.size() >= sizeof data->error_prefix)
        RxWriteLine(gd, stderr, "ERROR: Error prefix is too long. It must be <= %d",
                    static_cast<int>(sizeof data->error_prefix - 1));
      else
        std::memcpy(data->error_prefix, text.c_str(), text.size() + 1);
      return RxReturnString(gd, result, "");
    }
    case PackageVariable::Version: return RxReturnString(gd, result, "ERROR: Cannot set variable; VERSION");
    case PackageVariable::ConstantPrefix: {
      // A prefix that cannot begin a variable's name would publish nothing.
      if (!RxIsNamePrefix(text.data(), text.size())) {
        LARIAT_RAISE(gd, Error::InvalidStem);
        return RxReturnNumber(gd, result, 1);
      }
      const int rc = RxSetConstantPrefix(gd, text.c_str());
      // Only a prefix that changed leaves constants to drop; after a refused one the
      // previous prefix may name the program's own variables.
      SetPackageConstants(gd, rc == 0 ? 1 : 0);
      if (LariatVersionInfo()) LariatSetVersionInfoConstants(gd);
      return RxReturnNumber(gd, result, rc);
    }
    case PackageVariable::ListSetopt:
    case PackageVariable::ListGetinfo:
    case PackageVariable::ListCurlopt: return listing::IntoStem(gd, result, Listed(gd, variable), value);
  }
  return RxReturnString(gd, result, "");
}

}  // namespace

LARIAT_FUNCTION(CurlVariable) {
  GlobalData *gd = BeginCurlFunction(Function::CurlVariable, argc, argv);
  if (!gd) return 1;
  // Package variables are named in full: no abbreviations.
  const PackageVariableEntry *entry = FindFullNamedRow(gd, kPackageVariables, ArgumentText(argv[0]));
  if (!entry) {
    LARIAT_RAISE_NAMED(gd, Error::InvalidVariable, ArgumentText(argv[0]));
    return RxReturnString(gd, result, "");
  }
  try {
    if (argc == 1) return ReadPackageVariable(gd, entry->variable, result);
    return SetPackageVariable(gd, entry->variable, argv[1], result);
  } catch (const std::bad_alloc &) {
    LARIAT_RAISE(gd, Error::NoMemory);
    return RxReturnString(gd, result, "");
  }
}
