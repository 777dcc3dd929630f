// CurlSetopt: finding an option by name and converting its value into what libcurl takes.
#include "errors.h"
#include "functions.h"
#include "handles.h"
#include "options.h"
#include "redact.h"
#include "setopt_kinds.h"
#include "state.h"
#include "values.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char *kSetopt = "CurlSetopt";

void ReportInvalidOption(GlobalData *gd, const RXSTRING &name) noexcept {
  LARIAT_RAISE_NAMED(gd, Error::InvalidOption, ArgumentText(name));
}

int TextWidth(std::string_view text) noexcept { return static_cast<int>(text.size()); }

// The named value of the kind that arg selects, after the warning for a deprecated name;
// null, with internal error 3 raised, when it selects none.
const OptionValueEntry *NamedValue(GlobalData *gd, OptionKind kind, const RXSTRING &arg) noexcept {
  const OptionValueEntry *found = FindOptionValue(gd, kind, ArgumentText(arg));
  if (!found) {
    ReportInvalidOption(gd, arg);
    return nullptr;
  }
  if (!found->replacement.empty())
    std::fprintf(stderr, "WARNING: The sub-option \"%.*s\" is deprecated. Use sub-option \"%.*s\" instead.\n",
                 TextWidth(found->name), found->name.data(), TextWidth(found->replacement), found->replacement.data());
  return found;
}

// libcurl keeps a string option's own copy, except where the row says it keeps the
// pointer; then the text must live as long as the handle uses it.
int SetString(GlobalData *gd, CURL *handle, const OptionEntry &row, const RXSTRING &value) noexcept {
  char *copy = CopyText(value.strptr, RXSTRLEN(value));
  if (!copy) {
    LARIAT_RAISE(gd, Error::NoMemory);
    return 0;
  }
  const size_t slot = RowOf(row);
  if (!ReplaceSlot<char>(gd, PackageData(gd)->string_slots[slot], ValueKind::Text, copy)) {
    LARIAT_RAISE(gd, Error::NoMemory);
    return 0;
  }
  if (row.passes == LibcurlValue::EnableFlag) return SetoptResult(gd, curl_easy_setopt(handle, row.option, 1L));
  const int code = SetoptResult(gd, curl_easy_setopt(handle, row.option, copy));
  if (code == CURLE_OK && row.passes == LibcurlValue::KeptPointer && !UseValue(gd, handle, static_cast<int>(slot), copy)) {
    curl_easy_setopt(handle, row.option, static_cast<char *>(nullptr));
    LARIAT_RAISE(gd, Error::NoMemory);
  }
  return code;
}

// The handle keeps the MIME structure alive for as long as it may send it; a structure
// nested in a part belongs to that part and cannot be sent on its own.
int SetMimeHandle(GlobalData *gd, CURL *handle, const OptionEntry &row, const RXSTRING &value) noexcept {
  std::optional<void *> mime = HandleArgument(gd, value, HandleKind::Mime);
  if (!mime) return 0;
  if (*mime && HandleOwner(gd, *mime)) {
    LARIAT_RAISE(gd, Error::InvalidHandle);
    return 0;
  }
  RxTraceCall(gd, kSetopt, "Setting LONG value: %ld", static_cast<long>(reinterpret_cast<intptr_t>(*mime)));
  const int code = SetoptResult(gd, curl_easy_setopt(handle, row.option, static_cast<curl_mime *>(*mime)));
  if (code == CURLE_OK && !UseValue(gd, handle, static_cast<int>(RowOf(row)), *mime)) {
    curl_easy_setopt(handle, row.option, static_cast<curl_mime *>(nullptr));
    LARIAT_RAISE(gd, Error::NoMemory);
  }
  return code;
}

int SetLong(GlobalData *gd, CURL *handle, const OptionEntry &row, const RXSTRING &value) noexcept {
  if (row.passes == LibcurlValue::MimeHandle) return SetMimeHandle(gd, handle, row, value);
  int32_t number = 0;
  if (RxStrToLong(gd, &value, &number) != 0) {
    LARIAT_RAISE(gd, Error::InvalidNumber);
    return 0;
  }
  RxTraceCall(gd, kSetopt, "Setting LONG value: %ld", static_cast<long>(number));
  return SetoptResult(gd, curl_easy_setopt(handle, row.option, static_cast<long>(number)));
}

int SetBool(GlobalData *gd, CURL *handle, const OptionEntry &row, const RXSTRING &value) noexcept {
  int flag = 0;
  if (RxStrToBool(gd, &value, &flag) != 0) {
    LARIAT_RAISE(gd, Error::InvalidBool);
    return 0;
  }
  return SetoptResult(gd, curl_easy_setopt(handle, row.option, static_cast<long>(flag)));
}

// The full 64-bit range: these options exist for sizes and offsets past 2 GiB.
int SetLarge(GlobalData *gd, CURL *handle, const OptionEntry &row, const RXSTRING &value) noexcept {
  int64_t number = 0;
  if (RxStrToINT64(gd, &value, &number) != 0) {
    LARIAT_RAISE(gd, Error::InvalidNumber);
    return 0;
  }
  RxTraceCall(gd, kSetopt, "Setting LONGLONG value: %ld", static_cast<long>(number));
  return SetoptResult(gd, curl_easy_setopt(handle, LargeOption(row.option), static_cast<curl_off_t>(number)));
}

int SetNamedValue(GlobalData *gd, CURL *handle, const OptionEntry &row, const RXSTRING &value) noexcept {
  const OptionValueEntry *named = NamedValue(gd, row.kind, value);
  if (!named) return 0;
  return SetoptResult(gd, curl_easy_setopt(handle, row.option, static_cast<long>(named->value)));
}

// Every value argument names one value; together they make one mask.
int SetCombinedValues(GlobalData *gd, CURL *handle, const OptionEntry &row, ULONG argc, PRXSTRING argv) noexcept {
  int32_t bits = 0;
  for (ULONG i = 2; i < argc; ++i) {
    const OptionValueEntry *named = NamedValue(gd, row.kind, argv[i]);
    if (!named) return 0;
    bits |= named->value;
  }
  RxTraceCall(gd, kSetopt, "Setting BITMAP value: %x", static_cast<unsigned>(bits));
  return SetoptResult(gd, curl_easy_setopt(handle, row.option, static_cast<long>(bits)));
}

// libcurl knows the TLS authentication methods by name and refuses the name NONE; no
// method is its default, which the null text restores.
int SetTlsAuthType(GlobalData *gd, CURL *handle, const OptionEntry &row, const RXSTRING &value) noexcept {
  const OptionValueEntry *named = NamedValue(gd, row.kind, value);
  if (!named) return 0;
  const char *method = named->value == CURL_TLSAUTH_NONE ? nullptr : named->name.data();
  return SetoptResult(gd, curl_easy_setopt(handle, row.option, method));
}

RXSTRING AsArgument(std::string_view text) noexcept { return {text.size(), const_cast<char *>(text.data())}; }

// The entry trace shows every argument of the call. Values of a secret option are masked
// whole, and the passwords of URLs in the values of any other option.
GlobalData *BeginSetopt(ULONG argc, PRXSTRING argv) noexcept {
  GlobalData *gd = GetGlobalData();
  if (!gd || !(gd->run_flags & RUNFLAG_VERBOSE) || argc < 3) return BeginCurlFunction(Function::CurlSetopt, argc, argv);
  const OptionEntry *row = FindOption(gd, ArgumentText(argv[1]));
  const bool secret = row && row->secrecy == Secrecy::Secret;
  try {
    std::vector<RXSTRING> shown(argv, argv + argc);
    std::vector<std::string> masked(argc);
    for (ULONG i = 2; i < argc; ++i) {
      if (!argv[i].strptr) continue;
      if (secret)
        shown[i] = AsArgument(RXFRAME_MASK);
      else if (RxMaskUrlPasswords(ArgumentText(argv[i]), masked[i]))
        shown[i] = AsArgument(masked[i]);
    }
    return BeginCurlFunction(Function::CurlSetopt, argc, shown.data());
  } catch (const std::bad_alloc &) {
    // Without room for the masked copy the entry goes untraced rather than shown in the clear.
    const uint32_t flags = gd->run_flags;
    gd->run_flags &= ~RUNFLAG_VERBOSE;
    GlobalData *entered = BeginCurlFunction(Function::CurlSetopt, argc, argv);
    gd->run_flags = flags;
    return entered;
  }
}

// Two stems of option names and values, and optionally a third of extra values.
bool IsStemForm(ULONG argc, PRXSTRING argv) noexcept {
  auto is_stem = [](const RXSTRING &arg) {
    return RxIsStemName(arg) && arg.strlength > 1;
  };
  return (argc == 3 || argc == 4) && is_stem(argv[1]) && is_stem(argv[2]) && (argc == 3 || is_stem(argv[3]));
}

}  // namespace

int SetOneOption(GlobalData *gd, CURL *handle, const RXSTRING &option, const RXSTRING &value, const RXSTRING *extra,
                 ULONG argc, PRXSTRING argv) noexcept {
  const OptionEntry *row = FindOption(gd, ArgumentText(option));
  if (!row) {
    ReportInvalidOption(gd, option);
    return 1;
  }
  if (!row->replacement.empty())
    std::fprintf(stderr, "WARNING: The option \"%.*s\" is deprecated. Use option \"%.*s\" instead.\n",
                 TextWidth(row->name), row->name.data(), TextWidth(row->replacement), row->replacement.data());
  switch (row->kind) {
    case LARIATOPT_STRING:
      return SetString(gd, handle, *row, value);
    case LARIATOPT_LONG:
      return SetLong(gd, handle, *row, value);
    case LARIATOPT_BOOL:
      return SetBool(gd, handle, *row, value);
    case LARIATOPT_LARGE:
      return SetLarge(gd, handle, *row, value);
    case LARIATOPT_PROXYTYPE:
    case LARIATOPT_HTTPVERSION:
    case LARIATOPT_NETRC:
    case LARIATOPT_TIMECOND:
    case LARIATOPT_IPRESOLVE:
    case LARIATOPT_FTP_CREATE_DIR:
    case LARIATOPT_RTSPREQUEST:
    case LARIATOPT_PROTOCOLS:
      return SetNamedValue(gd, handle, *row, value);
    case LARIATOPT_AUTH:
    case LARIATOPT_USESSL:
    case LARIATOPT_FTPSSLAUTH:
    case LARIATOPT_FTPSSLCCC:
    case LARIATOPT_SSHAUTH:
    case LARIATOPT_GSSAPI_DELEGATION:
    case LARIATOPT_SSLOPTIONS:
    case LARIATOPT_POSTREDIR:
      return SetCombinedValues(gd, handle, *row, argc, argv);
    case LARIATOPT_TLSAUTH:
      return SetTlsAuthType(gd, handle, *row, value);
    // Kinds that keep files, stems, lists, POST data or forms: not set yet.
    case LARIATOPT_LIST:
    case LARIATOPT_OUTFILE:
    case LARIATOPT_INFILE:
    case LARIATOPT_POST_DATA:
    case LARIATOPT_POST_FIELDS:
    case LARIATOPT_OUTSTEM:
    case LARIATOPT_HEADERSTEM:
    case LARIATOPT_HTTPPOST_FORM:
    case LARIATOPT_INFILENAME:
    case LARIATOPT_INSTEM:
    case LARIATOPT_ERRFILE:
      return SetValueOption(gd, handle, *row, value, extra, argc);
  }
  return 0;
}

LARIAT_FUNCTION(CurlSetopt) {
  GlobalData *gd = BeginSetopt(argc, argv);
  if (!gd) return 1;
  std::optional<void *> handle = HandleArgument(gd, argv[0], HandleKind::Easy);
  if (!handle) return RxReturnString(gd, result, "");
  CURL *easy = static_cast<CURL *>(*handle);
  if (IsStemForm(argc, argv))
    SetOptionsFromStems(gd, easy, argv[1], argv[2], argc == 4 ? &argv[3] : nullptr);
  else
    SetOneOption(gd, easy, argv[1], argv[2], argc > 3 ? &argv[3] : nullptr, argc, argv);
  return RxReturnString(gd, result, "");
}
