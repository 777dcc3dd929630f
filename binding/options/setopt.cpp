// CurlSetopt: finding an option by name, its kind's row, and converting a scalar value
// into what libcurl takes. The kinds whose values are files, stems, lists and forms are
// set_values.cpp's.
#include "setopt.h"

#include "curl_options.h"
#include "errors.h"
#include "functions.h"
#include "handles.h"
#include "option_kinds.h"
#include "private_file.h"
#include "redact.h"
#include "share.h"
#include "stems.h"
#include "transfer.h"

#include <curl/curl.h>

#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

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

// Digits after an optional sign, or nothing: a number, not a name.
bool IsWholeNumber(std::string_view text) noexcept {
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  return text.find_first_not_of("0123456789") == std::string_view::npos;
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
  std::shared_ptr<void> hold = *structure ? HoldToSend(*structure) : nullptr;
  if (outcome == Outcome::Set && ((*structure && !hold) || !transfer.Keep(row.option, std::move(hold)))) {
    curl_easy_setopt(transfer.easy(), row.option, static_cast<curl_mime *>(nullptr));
    return LARIAT_REFUSE(gd, Error::NoMemory);
  }
  return outcome;
}

}  // namespace

// libcurl copies a string option's text, except where the row says it keeps the
// pointer; then the transfer keeps the text for as long as libcurl may use it.
Outcome SetString(GlobalData *gd, Transfer &transfer, const OptionEntry &row, const OptionValue &given) noexcept {
  const RXSTRING &value = given.value;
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

Outcome SetLong(GlobalData *gd, Transfer &transfer, const OptionEntry &row, const OptionValue &given) noexcept {
  const RXSTRING &value = given.value;
  if (row.passes == LibcurlValue::MimeHandle) return SetMimeHandle(gd, transfer, row, value);
  int32_t number = 0;
  if (RxStrToLong(gd, &value, &number) != 0) return LARIAT_REFUSE(gd, Error::InvalidNumber);
  RxTraceCall(gd, kSetopt, "Setting LONG value: %ld", static_cast<long>(number));
  return SetoptResult(gd, curl_easy_setopt(transfer.easy(), row.option, static_cast<long>(number)));
}

Outcome SetBool(GlobalData *gd, Transfer &transfer, const OptionEntry &row, const OptionValue &given) noexcept {
  const RXSTRING &value = given.value;
  int flag = 0;
  if (RxStrToBool(gd, &value, &flag) != 0) return LARIAT_REFUSE(gd, Error::InvalidBool);
  return SetoptResult(gd, curl_easy_setopt(transfer.easy(), row.option, static_cast<long>(flag)));
}

// The full 64-bit range: these options exist for sizes and offsets past 2 GiB.
Outcome SetLarge(GlobalData *gd, Transfer &transfer, const OptionEntry &row, const OptionValue &given) noexcept {
  const RXSTRING &value = given.value;
  int64_t number = 0;
  if (!LargeNumber(gd, value, &number)) return Outcome::Refused;
  const CURLoption option = LargeOption(row.option);
  const Outcome outcome = SetoptResult(gd, curl_easy_setopt(transfer.easy(), option, static_cast<curl_off_t>(number)));
  // The binding holds the bytes that reach a stem to the same limit (libcurl checks only
  // a size announced before the body, and before decoding).
  if (outcome == Outcome::Set && option == CURLOPT_MAXFILESIZE_LARGE) transfer.set_receive_limit(number);
  return outcome;
}

Outcome SetNamedValue(GlobalData *gd, Transfer &transfer, const OptionEntry &row, const OptionValue &given) noexcept {
  const RXSTRING &value = given.value;
  const OptionValueEntry *named = NamedValue(gd, row.kind, value);
  if (!named) return Outcome::Refused;
  return SetoptResult(gd, curl_easy_setopt(transfer.easy(), row.option, static_cast<long>(named->value)));
}

// Every value argument names one value; together they make one mask.
Outcome SetCombinedValues(GlobalData *gd, Transfer &transfer, const OptionEntry &row,
                          const OptionValue &given) noexcept {
  const ULONG argc = given.argc;
  const PRXSTRING argv = given.argv;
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
Outcome SetAcceptedValues(GlobalData *gd, Transfer &transfer, const OptionEntry &row,
                          const OptionValue &given) noexcept {
  const ULONG argc = given.argc;
  const PRXSTRING argv = given.argv;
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

// Options of libcurl's that no row handles: libcurl's type decides the value. A value
// of an option with named values that is no number is taken as names, without the
// converter's complaint about a number.
Outcome SetCurlLong(GlobalData *gd, Transfer &transfer, const OptionEntry &row, const OptionValue &given) noexcept {
  const RXSTRING &value = given.value;
  int64_t number = 0;
  if ((!row.values || IsWholeNumber(ArgumentText(value))) && RxStrToINT64(gd, &value, &number) == 0) {
    RxTraceCall(gd, kSetopt, "Setting LONG value: %ld", static_cast<long>(number));
    return SetoptResult(gd, curl_easy_setopt(transfer.easy(), row.option, static_cast<long>(number)));
  }
  if (!row.values) return LARIAT_REFUSE(gd, Error::InvalidNumber);
  OptionEntry named = row;
  named.kind = row.values;
  return SetCombinedValues(gd, transfer, named, given);
}

Outcome SetCurlOffT(GlobalData *gd, Transfer &transfer, const OptionEntry &row, const OptionValue &given) noexcept {
  const RXSTRING &value = given.value;
  int64_t number = 0;
  if (!LargeNumber(gd, value, &number)) return Outcome::Refused;
  return SetoptResult(gd, curl_easy_setopt(transfer.easy(), row.option, static_cast<curl_off_t>(number)));
}

// The empty text resets the option (libcurl's null).
Outcome SetCurlString(GlobalData *gd, Transfer &transfer, const OptionEntry &row, const OptionValue &given) noexcept {
  const RXSTRING &value = given.value;
  std::string text;
  if (!CopyText(gd, value, &text)) return Outcome::Refused;
  return SetoptResult(gd, curl_easy_setopt(transfer.easy(), row.option, text.empty() ? nullptr : text.c_str()));
}

// libcurl copies the bytes, NUL bytes included.
Outcome SetCurlBlob(GlobalData *gd, Transfer &transfer, const OptionEntry &row, const OptionValue &given) noexcept {
  const RXSTRING &value = given.value;
  curl_blob blob{value.strptr ? value.strptr : const_cast<char *>(""), RXSTRLEN(value), CURL_BLOB_COPY};
  return SetoptResult(gd, curl_easy_setopt(transfer.easy(), row.option, &blob));
}

// SHARE is libcurl's object, which a share handle's number names.
Outcome RefuseUnsettable(GlobalData *gd, Transfer &transfer, const OptionEntry &row,
                         const OptionValue &given) noexcept {
  if (row.option == CURLOPT_SHARE) return SetShare(gd, transfer, given.value);
  LARIAT_RAISE_NAMED(gd, Error::UnsettableOption, row.name);
  return Outcome::Refused;
}

namespace {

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

// A value with a NUL byte, refused as the kind's row says (false, with the error raised).
// A row whose value libcurl never reads keeps it.
bool AcceptsNul(GlobalData *gd, const OptionEntry &row) noexcept {
  if (row.passes == LibcurlValue::EnableFlag) return true;
  switch (KindRow(row.kind).nul) {
    case NulByte::Kept: return true;
    case NulByte::Refused: LARIAT_RAISE_NUL(gd, row.name); return false;
    case NulByte::RefusedInFileName: LARIAT_RAISE(gd, Error::InvalidFile); return false;
  }
  return true;
}

// Two stems of option names and values, and optionally a third of extra values.
bool IsStemForm(ULONG argc, PRXSTRING argv) noexcept {
  return (argc == 3 || argc == 4) && RxIsStemName(argv[1]) && RxIsStemName(argv[2]) &&
         (argc == 3 || RxIsStemName(argv[3]));
}

}  // namespace

Outcome SetOneOption(GlobalData *gd, Transfer &transfer, const RXSTRING &option, const RXSTRING &value,
                     const RXSTRING *extra, ULONG argc, PRXSTRING argv) noexcept {
  const std::optional<OptionEntry> row = ResolveOption(gd, ArgumentText(option), AliasWarning::Write);
  if (!row) {
    LARIAT_RAISE_NAMED(gd, Error::InvalidOption, ArgumentText(option));
    return Outcome::UnknownName;
  }
  if (!row->replacement.empty()) WarnDeprecated("option", row->name, row->replacement);
  if (HoldsNul(value) && !AcceptsNul(gd, *row)) return Outcome::Refused;
  return KindRow(row->kind).set(gd, transfer, *row, {value, extra, argc, argv});
}

namespace {

// Sets the options named by the elements of a stem of names from the elements of a stem
// of values (and of extras, or null). An unknown option name ends the walk; after any
// other refusal the next row is still set.
void SetOptionsFromStems(GlobalData *gd, Transfer &transfer, const RXSTRING &names, const RXSTRING &values,
                         const RXSTRING *extras) noexcept {
  auto missing = [gd] { LARIAT_RAISE(gd, Error::StemVariableMissing); };
  long counts[3] = {0, 0, 0};
  const RXSTRING *stems[3] = {&names, &values, extras};
  for (int s = 0; s < 3 && stems[s]; ++s) {
    counts[s] = StemCount(gd, ArgumentText(*stems[s]));
    if (counts[s] < 0) return missing();
  }
  if (counts[1] != counts[0]) return (void)LARIAT_RAISE(gd, Error::StemCountsDiffer);
  if (extras && counts[2] != counts[0]) return (void)LARIAT_RAISE(gd, Error::StemExtraCountsDiffer);
  for (long i = 1; i <= counts[0]; ++i) {
    StemElement name(gd, ArgumentText(names), i);
    if (!name.ok()) return missing();
    // The value of a secret option must not show in the variable-pool trace lines.
    const std::optional<OptionEntry> row = ResolveOption(gd, name.view(), AliasWarning::Quiet);
    const uint32_t flags = gd->run_flags;
    if (row && row->secrecy == Secrecy::Secret) gd->run_flags &= ~RUNFLAG_VERBOSE;
    StemElement value(gd, ArgumentText(values), i);
    std::optional<StemElement> extra;
    if (extras) extra.emplace(gd, ArgumentText(*extras), i);
    gd->run_flags = flags;
    if (!value.ok() || (extra && !extra->ok())) return missing();
    // The row's own arguments, as the direct form would have received them.
    RXSTRING row_args[4] = {{0, nullptr},
                            {name.length(), const_cast<char *>(name.text())},
                            {value.length(), const_cast<char *>(value.text())},
                            {extra ? extra->length() : 0, extra ? const_cast<char *>(extra->text()) : nullptr}};
    if (SetOneOption(gd, transfer, row_args[1], row_args[2], extra ? &row_args[3] : nullptr, extra ? 4 : 3, row_args) ==
        Outcome::UnknownName)
      return;
  }
}

}  // namespace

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
