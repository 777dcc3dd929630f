// CurlGetinfo: libcurl's information about a handle's last transfer, by name.
#include "errors.h"
#include "functions.h"
#include "handles.h"
#include "info_table.h"
#include "name_lookup.h"
#include "options.h"
#include "platform.h"
#include "state.h"
#include "stems.h"
#include "transfer.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr InitialIndex kInfoIndex = IndexByInitial(kInfoTable);

int ReturnEmpty(GlobalData *gd, PRXSTRING result) noexcept { return RxReturnString(gd, result, ""); }

int ReportFailure(GlobalData *gd, PRXSTRING result, CURLcode code) noexcept {
  LARIAT_CURL_ERROR(gd, code);
  return ReturnEmpty(gd, result);
}

// A numeric item, read as the type libcurl writes for its kind and returned by the
// framework's writer of that type.
template <typename Number>
int ReturnNumber(GlobalData *gd, CURL *handle, CURLINFO info, PRXSTRING result,
                 int (*write)(GlobalData *, PRXSTRING, Number)) noexcept {
  Number number = 0;
  if (CURLcode code = curl_easy_getinfo(handle, info, &number); code != CURLE_OK)
    return ReportFailure(gd, result, code);
  return write(gd, result, number);
}

// The stem argument of the list kinds; nullopt (with the error raised) when it is
// missing or is no stem name.
std::optional<std::string_view> StemArgument(GlobalData *gd, ULONG argc, PRXSTRING argv) noexcept {
  if (argc != 3) {
    LARIAT_RAISE(gd, Error::TooFewArguments);
    return std::nullopt;
  }
  const RXSTRING &stem = argv[2];
  if (!RxIsStemName(stem)) {
    LARIAT_RAISE(gd, Error::InvalidStem);
    return std::nullopt;
  }
  return ArgumentText(stem);
}

// The lines of a list kind as the stem's elements, lines(value, line) calling line for
// each; the count is returned.
template <typename Value, typename Lines>
int ReturnLines(GlobalData *gd, CURL *handle, const InfoEntry &row, std::string_view stem_name, PRXSTRING result,
                Lines lines) noexcept {
  Value value = nullptr;
  if (CURLcode code = curl_easy_getinfo(handle, row.info, &value); code != CURLE_OK)
    return ReportFailure(gd, result, code);
  StemElements stem(stem_name);
  long count = 0;
  lines(value, [&](const char *line) { stem.Set(gd, ++count, line, std::strlen(line)); });
  if (!stem.SetCount(gd, count) || stem.lost()) LARIAT_RAISE(gd, Error::InvalidStem);
  return RxReturnNumber(gd, result, count);
}

int ReturnList(GlobalData *gd, CURL *handle, const InfoEntry &row, std::string_view stem_name,
               PRXSTRING result) noexcept {
  return ReturnLines<curl_slist *>(gd, handle, row, stem_name, result, [](curl_slist *list, auto line) {
    for (const curl_slist *item = list; item; item = item->next) line(item->data);
    curl_slist_free_all(list);
  });
}

int ReturnCertificates(GlobalData *gd, CURL *handle, const InfoEntry &row, std::string_view stem_name,
                       PRXSTRING result) noexcept {
  return ReturnLines<curl_certinfo *>(gd, handle, row, stem_name, result, [](curl_certinfo *certificates, auto line) {
    for (int i = 0; certificates && i < certificates->num_of_certs; ++i)
      for (const curl_slist *field = certificates->certinfo[i]; field; field = field->next) line(field->data);
  });
}

// Whether an authentication method is the first current one of its value: names added
// after the described ones for a value they already name (NEGOTIATE for GSSNEGOTIATE), or
// for none at all (NONE), name no bits.
bool NamesItsBits(const OptionValueEntry &value) noexcept {
  if (value.kind != LARIATOPT_AUTH || !value.replacement.empty() || value.value == 0) return false;
  for (const OptionValueEntry *other = kOptionValueTable; other != &value; ++other)
    if (other->kind == LARIATOPT_AUTH && other->replacement.empty() && other->value == value.value) return false;
  return true;
}

// The authentication methods whose bits are all in the mask, each followed by a blank.
int ReturnAuthNames(GlobalData *gd, CURL *handle, const InfoEntry &row, PRXSTRING result) noexcept {
  long mask = 0;
  if (CURLcode code = curl_easy_getinfo(handle, row.info, &mask); code != CURLE_OK)
    return ReportFailure(gd, result, code);
  auto taken = [mask](const OptionValueEntry &value) {
    const unsigned long bits = static_cast<uint32_t>(value.value);
    return NamesItsBits(value) && (static_cast<unsigned long>(mask) & bits) == bits;
  };
  size_t length = 1;
  for (const OptionValueEntry &value : kOptionValueTable)
    if (!value.name.empty() && taken(value)) length += value.name.size() + 1;
  auto *text = static_cast<char *>(platform::AllocInterpreterBlock(length));
  if (!text) {
    LARIAT_RAISE(gd, Error::NoMemory);
    return ReturnEmpty(gd, result);
  }
  char *end = text;
  for (const OptionValueEntry &value : kOptionValueTable) {
    if (value.name.empty() || !taken(value)) continue;
    end = std::copy(value.name.begin(), value.name.end(), end);
    *end++ = ' ';
  }
  *end = '\0';
  return RxReturnStringAndFree(gd, result, text, 1);
}

}  // namespace

LARIAT_FUNCTION(CurlGetinfo) {
  GlobalData *gd = BeginCurlFunction(Function::CurlGetinfo, argc, argv);
  if (!gd) return 1;
  std::optional<Transfer *> argument = TransferArgument(gd, argv[0]);
  if (!argument) return ReturnEmpty(gd, result);
  CURL *handle = *argument ? (*argument)->easy() : nullptr;
  std::string_view name = ArgumentText(argv[1]);
  // libcurl's own names are accepted with their prefix too.
  constexpr std::string_view kPrefix = "CURLINFO_";
  if (name.size() > kPrefix.size() &&
      RxCompareNoCase(gd, name.data(), kPrefix.data(), static_cast<int>(kPrefix.size())) == 0)
    name.remove_prefix(kPrefix.size());
  const InfoEntry *row = FindNamedRow(gd, kInfoTable, kInfoIndex, name);
  if (!row) {
    LARIAT_RAISE_NAMED(gd, Error::InvalidOption, ArgumentText(argv[1]));
    return ReturnEmpty(gd, result);
  }
  if (!row->replacement.empty()) WarnDeprecated("info option", row->name, row->replacement);
  switch (row->kind) {
    case INFO_STRING: {
      const char *text = nullptr;
      if (CURLcode code = curl_easy_getinfo(handle, row->info, &text); code != CURLE_OK)
        return ReportFailure(gd, result, code);
      return RxReturnString(gd, result, text);
    }
    case INFO_LONG: return ReturnNumber<long>(gd, handle, row->info, result, RxReturnNumber);
    case INFO_OFF_T: return ReturnNumber<curl_off_t>(gd, handle, row->info, result, RxReturnINT64);
    case INFO_DOUBLE: return ReturnNumber<double>(gd, handle, row->info, result, RxReturnDouble);
    case INFO_LIST:
    case INFO_CERTINFO: {
      const std::optional<std::string_view> stem = StemArgument(gd, argc, argv);
      if (!stem) return ReturnEmpty(gd, result);
      return row->kind == INFO_LIST ? ReturnList(gd, handle, *row, *stem, result)
                                    : ReturnCertificates(gd, handle, *row, *stem, result);
    }
    case INFO_AUTHMASK: return ReturnAuthNames(gd, handle, *row, result);
  }
  return ReturnEmpty(gd, result);
}
