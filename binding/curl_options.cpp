/*
 * Turns an option name into the row that says how to set it. The package's own table is asked
 * first; failing that, libcurl's list of options is searched, and an option found there is led
 * back to a table row with the same id or gets a row built on the spot. Rows are returned by
 * value, so a built one needs no storage. The built rows take their secrecy and named values from
 * the small tables here.
 */
#include "curl_options.h"

#include <cstring>
#include <iterator>
#include <string>

namespace {

constexpr std::string_view kPrefix = "CURLOPT_";

// Options of libcurl's whose values hold secrets, masked in traces like the secret rows.
constexpr std::string_view kSecretNames[] = {
    "PROXY_KEYPASSWD",
    "PROXY_TLSAUTH_PASSWORD",
    "SSLKEY_BLOB",
    "PROXY_SSLKEY_BLOB",
};

struct NamedValuesOf {
  CURLoption option;
  OptionKind kind;
};

// libcurl's options that take the values of a kind of the named-value table.
constexpr NamedValuesOf kNamedValuesOf[] = {
    {CURLOPT_PROXY_SSL_OPTIONS, LARIATOPT_SSLOPTIONS},
    {CURLOPT_SOCKS5_AUTH, LARIATOPT_AUTH},
};

// The row that handles libcurl's option, preferring a current name to a deprecated one.
const OptionEntry *RowFor(CURLoption option) noexcept {
  const OptionEntry *found = nullptr;
  for (const OptionEntry &row : kOptionTable) {
    // An empty name marks the end of the rows in use.
    if (row.name.empty()) break;
    if (row.option != option && LargeOption(row.option) != option) continue;
    if (row.replacement.empty()) return &row;
    if (!found) found = &row;
  }
  return found;
}

// libcurl's callbacks that a routine of the program's can be.
constexpr CURLoption kRoutineOptions[] = {
    CURLOPT_WRITEFUNCTION,    CURLOPT_HEADERFUNCTION, CURLOPT_READFUNCTION,
    CURLOPT_XFERINFOFUNCTION, CURLOPT_DEBUGFUNCTION,
};

// The routine options must be tested before the type: libcurl gives them a function type, which
// would fall to the default and come out as unsettable, as other callbacks and object pointers do.
OptionKind KindOf(const curl_easyoption &option) noexcept {
  for (CURLoption routine : kRoutineOptions)
    if (option.id == routine) return LARIATOPT_CURL_ROUTINE;
  switch (option.type) {
    case CURLOT_LONG:
    case CURLOT_VALUES: return LARIATOPT_CURL_LONG;
    case CURLOT_OFF_T: return LARIATOPT_CURL_OFF_T;
    case CURLOT_STRING: return LARIATOPT_CURL_STRING;
    case CURLOT_SLIST: return LARIATOPT_CURL_SLIST;
    case CURLOT_BLOB: return LARIATOPT_CURL_BLOB;
    default: return LARIATOPT_CURL_UNSETTABLE;
  }
}

// KindOf folds libcurl's plain longs and its value options into one kind, so the values field set
// here is what lets CurlOptionKindName tell them apart.
OptionEntry RowOfLibcurl(const curl_easyoption &option) noexcept {
  OptionEntry row{option.name, option.id, KindOf(option), {}};
  for (std::string_view secret : kSecretNames)
    if (secret == option.name) row.secrecy = Secrecy::Secret;
  for (const NamedValuesOf &named : kNamedValuesOf)
    if (named.option == option.id) row.values = named.kind;
  return row;
}

const curl_easyoption *FindCurlOption(GlobalData *gd, std::string_view name) noexcept {
  // The name must be longer than the prefix, so "curlopt_url" becomes "url" while a bare
  // "CURLOPT_" is left whole and then matches no option.
  if (name.size() > kPrefix.size() &&
      RxCompareNoCase(gd, name.data(), kPrefix.data(), static_cast<int>(kPrefix.size())) == 0)
    name.remove_prefix(kPrefix.size());
  // A NUL inside the name would end the C string early, and "URL" followed by a NUL and more text
  // would pass for URL.
  if (name.empty() || name.find('\0') != std::string_view::npos) return nullptr;
  char text[128];
  // Leaves a byte for the terminator, so names of up to 127 characters are looked up and longer
  // ones count as unknown.
  if (name.size() >= sizeof text) return nullptr;
  std::memcpy(text, name.data(), name.size());
  text[name.size()] = '\0';
  return curl_easy_option_by_name(text);
}

}  // namespace

std::optional<OptionEntry> ResolveOption(GlobalData *gd, std::string_view name, AliasWarning warn) noexcept {
  if (const OptionEntry *row = FindOption(gd, name)) return *row;
  const curl_easyoption *option = FindCurlOption(gd, name);
  if (!option) return std::nullopt;
  if ((option->flags & CURLOT_FLAG_ALIAS) && warn == AliasWarning::Write) {
    // Looking up by id gives the current name rather than the alias, which is what the warning
    // should point to. Names in the package's own table have returned before this point.
    const curl_easyoption *current = curl_easy_option_by_id(option->id);
    if (current) WarnDeprecated("option", option->name, current->name);
  }
  // The table's row goes before a built one, so an option reached under libcurl's name gets the
  // same handling as under the package's.
  if (const OptionEntry *row = RowFor(option->id)) return *row;
  return RowOfLibcurl(*option);
}

// Reports how a value is given in libcurl's terms, so files and output stems count as strings and
// input stems as lists. A kind without a case here is reported as VALUES, which a newly added kind
// would get too.
std::string_view CurlOptionKindName(const OptionEntry &row) noexcept {
  switch (row.kind) {
    case LARIATOPT_CURL_LONG: return row.values ? "VALUES" : "LONG";
    case LARIATOPT_CURL_OFF_T:
    case LARIATOPT_LARGE: return "OFF_T";
    case LARIATOPT_CURL_STRING:
    case LARIATOPT_STRING:
    case LARIATOPT_INFILENAME:
    case LARIATOPT_OUTFILE:
    case LARIATOPT_INFILE:
    case LARIATOPT_ERRFILE:
    case LARIATOPT_OUTSTEM:
    case LARIATOPT_HEADERSTEM:
    case LARIATOPT_HTTPPOST_FORM: return "STRING";
    case LARIATOPT_CURL_SLIST:
    case LARIATOPT_LIST:
    case LARIATOPT_POST_DATA:
    case LARIATOPT_POST_FIELDS:
    case LARIATOPT_INSTEM: return "SLIST";
    case LARIATOPT_CURL_BLOB: return "BLOB";
    case LARIATOPT_CURL_UNSETTABLE: return "UNSETTABLE";
    case LARIATOPT_CURL_ROUTINE: return "ROUTINE";
    case LARIATOPT_LONG:
    case LARIATOPT_BOOL: return "LONG";
    default: return "VALUES";
  }
}
