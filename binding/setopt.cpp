// CurlSetopt: finding an option by name and converting a scalar value into what libcurl
// takes. The kinds whose values are files, stems, lists and forms are set_values.cpp's.
#include "setopt.h"

#include "curl_options.h"
#include "errors.h"
#include "functions.h"
#include "handles.h"
#include "private_file.h"
#include "redact.h"
#include "set_values.h"
#include "share.h"
#include "transfer.h"

#include <curl/curl.h>

#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char *kSetopt = "CurlSetopt";

// The named value of the kind that arg selects, after the warning for a deprecated name;
// null, with internal error 3 raised, when it selects none.
const OptionValueEntry *NamedValue(GlobalData *gd, OptionKind kind, const RXSTRING &arg) noexcept {
  const OptionValueEntry *found = FindOptionValue(gd, kind, ArgumentText(arg));
  if (!found) {
    LARIAT_RAISE_NAMED(gd, Error::InvalidOption, ArgumentText(arg));
    return nullptr;
  }
  if (!found->replacement.empty()) WarnDeprecated("sub-option", found->name, found->replacement);
  return found;
}

// libcurl copies a string option's text, except where the row says it keeps the
// pointer; then the transfer keeps the text for as long as libcurl may use it.
Outcome SetString(GlobalData *gd, Transfer &transfer, const OptionEntry &row, const RXSTRING &value) noexcept {
  if (row.passes == LibcurlValue::EnableFlag)
    return SetoptResult(gd, curl_easy_setopt(transfer.easy(), row.option, 1L));
  std::shared_ptr<std::string> text;
  try {
    text = std::make_shared<std::string>(ArgumentText(value));
  } catch (const std::bad_alloc &) {
    return LARIAT_REFUSE(gd, Error::NoMemory);
  }
  const Outcome outcome = SetoptResult(gd, curl_easy_setopt(transfer.easy(), row.option, text->c_str()));
  // libcurl writes the cookie jar when the handle ends, keeping the mode of a file that
  // exists; the cookies are the owner's alone.
  if (outcome == Outcome::Set && row.option == CURLOPT_COOKIEJAR && !text->empty())
    platform::CreatePrivateFile(text->c_str());
  if (outcome == Outcome::Set && row.passes == LibcurlValue::KeptPointer && !transfer.Keep(row.option, text)) {
    curl_easy_setopt(transfer.easy(), row.option, static_cast<char *>(nullptr));
    return LARIAT_REFUSE(gd, Error::NoMemory);
  }
  return outcome;
}

// The transfer keeps the MIME structure alive for as long as it may send it; a structure
// nested in a part belongs to that part and cannot be sent on its own.
Outcome SetMimeHandle(GlobalData *gd, Transfer &transfer, const OptionEntry &row, const RXSTRING &value) noexcept {
  // A number, as for every LONG option, before it is looked up as a handle.
  int32_t given = 0;
  if (HasText(value) && RxStrToLong(gd, &value, &given) != 0) return LARIAT_REFUSE(gd, Error::InvalidNumber);
  std::optional<std::shared_ptr<MimeStructure>> structure = StructureArgument(gd, value);
  if (!structure) return Outcome::Refused;
  if (*structure && (*structure)->nested_in) return LARIAT_REFUSE(gd, Error::InvalidHandle);
  const HandleNumber number = *structure ? (*structure)->number : 0;
  RxTraceCall(gd, kSetopt, "Setting LONG value: %ld", static_cast<long>(number));
  curl_mime *mime = *structure ? (*structure)->mime : nullptr;
  TakeRequestBody(transfer, RequestBody::Kind::Form);
  const Outcome outcome = SetoptResult(gd, curl_easy_setopt(transfer.easy(), row.option, mime));
  if (outcome == Outcome::Set && !transfer.Keep(row.option, *structure)) {
    curl_easy_setopt(transfer.easy(), row.option, static_cast<curl_mime *>(nullptr));
    return LARIAT_REFUSE(gd, Error::NoMemory);
  }
  return outcome;
}

Outcome SetLong(GlobalData *gd, Transfer &transfer, const OptionEntry &row, const RXSTRING &value) noexcept {
  if (row.passes == LibcurlValue::MimeHandle) return SetMimeHandle(gd, transfer, row, value);
  int32_t number = 0;
  if (RxStrToLong(gd, &value, &number) != 0) return LARIAT_REFUSE(gd, Error::InvalidNumber);
  RxTraceCall(gd, kSetopt, "Setting LONG value: %ld", static_cast<long>(number));
  return SetoptResult(gd, curl_easy_setopt(transfer.easy(), row.option, static_cast<long>(number)));
}

Outcome SetBool(GlobalData *gd, Transfer &transfer, const OptionEntry &row, const RXSTRING &value) noexcept {
  int flag = 0;
  if (RxStrToBool(gd, &value, &flag) != 0) return LARIAT_REFUSE(gd, Error::InvalidBool);
  return SetoptResult(gd, curl_easy_setopt(transfer.easy(), row.option, static_cast<long>(flag)));
}

// The full 64-bit range: these options exist for sizes and offsets past 2 GiB.
Outcome SetLarge(GlobalData *gd, Transfer &transfer, const OptionEntry &row, const RXSTRING &value) noexcept {
  int64_t number = 0;
  if (!LargeNumber(gd, value, &number)) return Outcome::Refused;
  const CURLoption option = LargeOption(row.option);
  const Outcome outcome = SetoptResult(gd, curl_easy_setopt(transfer.easy(), option, static_cast<curl_off_t>(number)));
  // The binding holds the bytes that reach a stem to the same limit (libcurl checks only
  // a size announced before the body, and before decoding).
  if (outcome == Outcome::Set && option == CURLOPT_MAXFILESIZE_LARGE) transfer.set_receive_limit(number);
  return outcome;
}

Outcome SetNamedValue(GlobalData *gd, Transfer &transfer, const OptionEntry &row, const RXSTRING &value) noexcept {
  const OptionValueEntry *named = NamedValue(gd, row.kind, value);
  if (!named) return Outcome::Refused;
  return SetoptResult(gd, curl_easy_setopt(transfer.easy(), row.option, static_cast<long>(named->value)));
}

// Every value argument names one value; together they make one mask.
Outcome SetCombinedValues(GlobalData *gd, Transfer &transfer, const OptionEntry &row, ULONG argc,
                          PRXSTRING argv) noexcept {
  int32_t bits = 0;
  for (ULONG i = 2; i < argc; ++i) {
    const OptionValueEntry *named = NamedValue(gd, row.kind, argv[i]);
    if (!named) return Outcome::Refused;
    bits |= named->value;
  }
  RxTraceCall(gd, kSetopt, "Setting BITMAP value: %x", static_cast<unsigned>(bits));
  return SetoptResult(gd, curl_easy_setopt(transfer.easy(), row.option, static_cast<long>(bits)));
}

// GSSAPIDELEGATION and TLSAUTHTYPE accept any value and raise no error: their named
// values reach libcurl, and a value that names none sets nothing.
Outcome SetAcceptedValues(GlobalData *gd, Transfer &transfer, const OptionEntry &row, ULONG argc,
                          PRXSTRING argv) noexcept {
  if (row.kind == LARIATOPT_TLSAUTH) {
    // One name counts. libcurl knows the methods by name and refuses the name NONE; no
    // method is its default, which the null text restores.
    const OptionValueEntry *named = FindOptionValue(gd, row.kind, ArgumentText(argv[2]));
    if (!named) return Outcome::Set;
    const char *method = named->value == CURL_TLSAUTH_NONE ? nullptr : named->name.data();
    return SetoptResult(gd, curl_easy_setopt(transfer.easy(), row.option, method));
  }
  long bits = 0;
  for (ULONG i = 2; i < argc; ++i) {
    const OptionValueEntry *named = FindOptionValue(gd, row.kind, ArgumentText(argv[i]));
    if (!named) return Outcome::Set;
    bits |= named->value;
  }
  return SetoptResult(gd, curl_easy_setopt(transfer.easy(), row.option, bits));
}

// Digits after an optional sign, or nothing: a number, not a name.
bool IsWholeNumber(std::string_view text) noexcept {
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  return text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Options of libcurl's that no row handles: libcurl's type decides the value. A value
// of an option with named values that is no number is taken as names, without the
// converter's complaint about a number.
Outcome SetCurlLong(GlobalData *gd, Transfer &transfer, const OptionEntry &row, const RXSTRING &value, ULONG argc,
                    PRXSTRING argv) noexcept {
  int64_t number = 0;
  if ((!row.values || IsWholeNumber(ArgumentText(value))) && RxStrToINT64(gd, &value, &number) == 0) {
    RxTraceCall(gd, kSetopt, "Setting LONG value: %ld", static_cast<long>(number));
    return SetoptResult(gd, curl_easy_setopt(transfer.easy(), row.option, static_cast<long>(number)));
  }
  if (!row.values) return LARIAT_REFUSE(gd, Error::InvalidNumber);
  OptionEntry named = row;
  named.kind = row.values;
  return SetCombinedValues(gd, transfer, named, argc, argv);
}

Outcome SetCurlOffT(GlobalData *gd, Transfer &transfer, const OptionEntry &row, const RXSTRING &value) noexcept {
  int64_t number = 0;
  if (!LargeNumber(gd, value, &number)) return Outcome::Refused;
  return SetoptResult(gd, curl_easy_setopt(transfer.easy(), row.option, static_cast<curl_off_t>(number)));
}

// The empty text resets the option (libcurl's null).
Outcome SetCurlString(GlobalData *gd, Transfer &transfer, const OptionEntry &row, const RXSTRING &value) noexcept {
  std::string text;
  try {
    text.assign(ArgumentText(value));
  } catch (const std::bad_alloc &) {
    return LARIAT_REFUSE(gd, Error::NoMemory);
  }
  return SetoptResult(gd, curl_easy_setopt(transfer.easy(), row.option, text.empty() ? nullptr : text.c_str()));
}

// libcurl copies the bytes, NUL bytes included.
Outcome SetCurlBlob(GlobalData *gd, Transfer &transfer, const OptionEntry &row, const RXSTRING &value) noexcept {
  curl_blob blob{value.strptr ? value.strptr : const_cast<char *>(""), RXSTRLEN(value), CURL_BLOB_COPY};
  return SetoptResult(gd, curl_easy_setopt(transfer.easy(), row.option, &blob));
}

RXSTRING AsArgument(std::string_view text) noexcept { return {text.size(), const_cast<char *>(text.data())}; }

// The entry trace shows every argument of the call. Values of a secret option are masked
// whole; in the values of any other option, the value of a secret header line and the
// passwords of URLs.
GlobalData *BeginSetopt(ULONG argc, PRXSTRING argv) noexcept {
  GlobalData *gd = GetGlobalData();
  if (!gd || !(gd->run_flags & RUNFLAG_VERBOSE) || argc < 3) return BeginCurlFunction(Function::CurlSetopt, argc, argv);
  const std::optional<OptionEntry> row = ResolveOption(gd, ArgumentText(argv[1]), AliasWarning::Quiet);
  const bool secret = row && row->secrecy == Secrecy::Secret;
  try {
    std::vector<RXSTRING> shown(argv, argv + argc);
    std::vector<std::string> masked(argc);
    for (ULONG i = 2; i < argc; ++i) {
      if (!argv[i].strptr) continue;
      const std::string_view text = ArgumentText(argv[i]);
      if (secret) {
        shown[i] = AsArgument(RXFRAME_MASK);
      } else if (RxMaskSecretHeader(text, masked[i]) || RxMaskUrlPasswords(text, masked[i])) {
        shown[i] = AsArgument(masked[i]);
      }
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

// A value with a NUL byte, for the kinds whose value reaches libcurl or the interpreter
// as a C string, which would end there: refused with the kind's error (false). Numbers,
// named values and stem names refuse it by their own checks; the bodies (stems joined,
// input stems, form contents) keep it.
bool RefusesNulFor(GlobalData *gd, const OptionEntry &row) noexcept {
  switch (row.kind) {
    case LARIATOPT_STRING:
      if (row.passes == LibcurlValue::EnableFlag) return true;
      [[fallthrough]];
    case LARIATOPT_CURL_STRING:
    case LARIATOPT_CURL_ROUTINE: LARIAT_RAISE_NUL(gd, row.name); return false;
    case LARIATOPT_OUTFILE:
    case LARIATOPT_INFILE:
    case LARIATOPT_INFILENAME:
    case LARIATOPT_ERRFILE: LARIAT_RAISE(gd, Error::InvalidFile); return false;
    default: return true;
  }
}

// Two stems of option names and values, and optionally a third of extra values.
bool IsStemForm(ULONG argc, PRXSTRING argv) noexcept {
  return (argc == 3 || argc == 4) && RxIsStemName(argv[1]) && RxIsStemName(argv[2]) &&
         (argc == 3 || RxIsStemName(argv[3]));
}

}  // namespace

bool LargeNumber(GlobalData *gd, const RXSTRING &value, int64_t *number) noexcept {
  if (RxStrToINT64(gd, &value, number) != 0) return LARIAT_RAISE(gd, Error::InvalidNumber), false;
  RxTraceCall(gd, kSetopt, "Setting LONGLONG value: %ld", static_cast<long>(*number));
  return true;
}

Outcome Refuse(GlobalData *gd, const char *file, int line, Error error) noexcept {
  SetIntError(gd, file, line, error);
  return Outcome::Refused;
}

Outcome SetoptResult(GlobalData *gd, CURLcode code) noexcept {
  if (code == CURLE_OK) return Outcome::Set;
  LARIAT_CURL_ERROR(gd, code);
  return Outcome::Refused;
}

Outcome SetOneOption(GlobalData *gd, Transfer &transfer, const RXSTRING &option, const RXSTRING &value,
                     const RXSTRING *extra, ULONG argc, PRXSTRING argv) noexcept {
  const std::optional<OptionEntry> row = ResolveOption(gd, ArgumentText(option), AliasWarning::Write);
  if (!row) {
    LARIAT_RAISE_NAMED(gd, Error::InvalidOption, ArgumentText(option));
    return Outcome::UnknownName;
  }
  if (!row->replacement.empty()) WarnDeprecated("option", row->name, row->replacement);
  if (HoldsNul(value) && !RefusesNulFor(gd, *row)) return Outcome::Refused;
  switch (row->kind) {
    case LARIATOPT_STRING: return SetString(gd, transfer, *row, value);
    case LARIATOPT_LONG: return SetLong(gd, transfer, *row, value);
    case LARIATOPT_BOOL: return SetBool(gd, transfer, *row, value);
    case LARIATOPT_LARGE: return SetLarge(gd, transfer, *row, value);
    case LARIATOPT_PROXYTYPE:
    case LARIATOPT_HTTPVERSION:
    case LARIATOPT_NETRC:
    case LARIATOPT_TIMECOND:
    case LARIATOPT_IPRESOLVE:
    case LARIATOPT_FTP_CREATE_DIR:
    case LARIATOPT_RTSPREQUEST:
    case LARIATOPT_PROTOCOLS: return SetNamedValue(gd, transfer, *row, value);
    case LARIATOPT_AUTH:
    case LARIATOPT_USESSL:
    case LARIATOPT_FTPSSLAUTH:
    case LARIATOPT_FTPSSLCCC:
    case LARIATOPT_SSHAUTH:
    case LARIATOPT_SSLOPTIONS:
    case LARIATOPT_POSTREDIR: return SetCombinedValues(gd, transfer, *row, argc, argv);
    case LARIATOPT_GSSAPI_DELEGATION:
    case LARIATOPT_TLSAUTH: return SetAcceptedValues(gd, transfer, *row, argc, argv);
    case LARIATOPT_CURL_LONG: return SetCurlLong(gd, transfer, *row, value, argc, argv);
    case LARIATOPT_CURL_OFF_T: return SetCurlOffT(gd, transfer, *row, value);
    case LARIATOPT_CURL_STRING: return SetCurlString(gd, transfer, *row, value);
    case LARIATOPT_CURL_BLOB: return SetCurlBlob(gd, transfer, *row, value);
    case LARIATOPT_CURL_UNSETTABLE:
      if (row->option == CURLOPT_SHARE) return SetShare(gd, transfer, value);
      LARIAT_RAISE_NAMED(gd, Error::UnsettableOption, row->name);
      return Outcome::Refused;
    case LARIATOPT_CURL_ROUTINE:
    case LARIATOPT_CURL_SLIST:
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
    case LARIATOPT_CURL_BODY:
    case LARIATOPT_CURL_BODY_SIZE:
    case LARIATOPT_ERRFILE: return SetValueOption(gd, transfer, *row, value, extra, argc);
  }
  return Outcome::Refused;
}

LARIAT_FUNCTION(CurlSetopt) {
  GlobalData *gd = BeginSetopt(argc, argv);
  if (!gd) return 1;
  // No option of a transfer a run holds changes while the run lasts.
  std::optional<Transfer *> transfer = TransferArgument(gd, argv[0], TransferUse::Changes);
  if (!transfer) return RxReturnString(gd, result, "");
  // The null handle: the option is converted as for any handle, and libcurl refuses it.
  std::unique_ptr<Transfer> detached = *transfer ? nullptr : Transfer::Detached(gd);
  Transfer *target = *transfer ? *transfer : detached.get();
  if (!target) {
    LARIAT_RAISE(gd, Error::NoMemory);
  } else if (IsStemForm(argc, argv)) {
    SetOptionsFromStems(gd, *target, argv[1], argv[2], argc == 4 ? &argv[3] : nullptr);
  } else {
    SetOneOption(gd, *target, argv[1], argv[2], argc > 3 ? &argv[3] : nullptr, argc, argv);
  }
  return RxReturnString(gd, result, "");
}
