#include "curl_options.h"

#include "option_kinds.h"
#include "transfer.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <vector>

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
  // A row names the 32-bit form of an option that also has a 64-bit one.
  CURLoption small = option;
  for (const LargeVariant &variant : kLargeVariants)
    if (variant.large == option) small = variant.option;
  const OptionEntry *found = nullptr;
  for (const OptionEntry &row : kOptionTable) {
    if (row.name.empty()) break;
    if (row.option != option && row.option != small) continue;
    if (row.replacement.empty()) return &row;
    if (!found) found = &row;
  }
  return found;
}

struct BodyOption {
  CURLoption option;
  OptionKind kind;
};

// libcurl's options that describe the request body by a pointer or a size: libcurl would
// read as many bytes as the size says from wherever the body lies, so the package
// decides both.
constexpr BodyOption kBodyOptions[] = {
    {CURLOPT_COPYPOSTFIELDS, LARIATOPT_CURL_BODY},
    {CURLOPT_POSTFIELDSIZE, LARIATOPT_CURL_BODY_SIZE},
    {CURLOPT_POSTFIELDSIZE_LARGE, LARIATOPT_CURL_BODY_SIZE},
};

OptionKind KindOf(const curl_easyoption &option) noexcept {
  for (const RoutineOption &routine : kRoutineOptions)
    if (option.id == routine.option) return LARIATOPT_CURL_ROUTINE;
  for (const BodyOption &body : kBodyOptions)
    if (option.id == body.option) return body.kind;
  for (const OptionKindRow &kind : kOptionKinds)
    if (kind.libcurl_types & TypeBit(option.type)) return kind.kind;
  return LARIATOPT_CURL_UNSETTABLE;
}

OptionEntry RowOfLibcurl(const curl_easyoption &option) noexcept {
  OptionEntry row{option.name, option.id, KindOf(option), {}};
  for (std::string_view secret : kSecretNames)
    if (secret == option.name) row.secrecy = Secrecy::Secret;
  for (const NamedValuesOf &named : kNamedValuesOf)
    if (named.option == option.id) row.values = named.kind;
  return row;
}

// What a libcurl option's name sets: the row that handles the option, or one made from
// libcurl's type.
OptionEntry RowOfOption(const curl_easyoption &option) noexcept {
  if (const OptionEntry *row = RowFor(option.id)) return *row;
  return RowOfLibcurl(option);
}

struct CurlName {
  std::string_view name;
  const curl_easyoption *option;
  OptionEntry row;
};

// libcurl's option names in order, for a binary search; made once per process.
const std::vector<CurlName> &CurlNames() noexcept {
  static const std::vector<CurlName> names = []() noexcept {
    std::vector<CurlName> all;
    try {
      for (const curl_easyoption *option = curl_easy_option_next(nullptr); option;
           option = curl_easy_option_next(option))
        all.push_back({option->name, option, RowOfOption(*option)});
    } catch (const std::bad_alloc &) {
      return std::vector<CurlName>();
    }
    std::sort(all.begin(), all.end(), [](const CurlName &a, const CurlName &b) { return a.name < b.name; });
    return all;
  }();
  return names;
}

std::optional<CurlName> FindCurlOption(GlobalData *gd, std::string_view name) noexcept {
  if (name.size() > kPrefix.size() &&
      RxCompareNoCase(gd, name.data(), kPrefix.data(), static_cast<int>(kPrefix.size())) == 0)
    name.remove_prefix(kPrefix.size());
  if (name.empty() || name.find('\0') != std::string_view::npos) return std::nullopt;
  char text[128];
  if (name.size() >= sizeof text) return std::nullopt;
  std::memcpy(text, name.data(), name.size());
  text[name.size()] = '\0';
  const std::vector<CurlName> &names = CurlNames();
  if (names.empty()) {
    const curl_easyoption *option = curl_easy_option_by_name(text);
    if (!option) return std::nullopt;
    return CurlName{option->name, option, RowOfOption(*option)};
  }
  RxStrToUpper(gd, text);
  const std::string_view upper(text, name.size());
  auto found = std::lower_bound(names.begin(), names.end(), upper,
                                [](const CurlName &entry, std::string_view key) { return entry.name < key; });
  if (found == names.end() || found->name != upper) return std::nullopt;
  return *found;
}

}  // namespace

std::optional<OptionEntry> ResolveOption(GlobalData *gd, std::string_view name, AliasWarning warn) noexcept {
  if (const OptionEntry *row = FindOption(gd, name)) return *row;
  const std::optional<CurlName> found = FindCurlOption(gd, name);
  if (!found) return std::nullopt;
  const curl_easyoption *option = found->option;
  if ((option->flags & CURLOT_FLAG_ALIAS) && warn == AliasWarning::Write) {
    const curl_easyoption *current = curl_easy_option_by_id(option->id);
    if (current) WarnDeprecated("option", option->name, current->name);
  }
  return found->row;
}

std::string_view CurlOptionKindName(const OptionEntry &row) noexcept {
  // An option of libcurl's that takes the named values of a kind lists as they do.
  return row.values ? "VALUES" : KindRow(row.kind).listed;
}
