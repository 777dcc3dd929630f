// CurlUnsetopt: one option back to libcurl's default, with what the package kept for it
// let go.
#include "unsetopt.h"

#include "curl_options.h"
#include "errors.h"
#include "functions.h"
#include "handles.h"
#include "option_kinds.h"
#include "set_values.h"
#include "share.h"
#include "transfer.h"

#include <cstdio>
#include <optional>
#include <string>

namespace {

// Texts whose null libcurl refuses, with the text of their default.
struct TextDefault {
  CURLoption option;
  const char *value;
};
constexpr TextDefault kTextDefaults[] = {
    {CURLOPT_PROTOCOLS_STR, "all"},
    {CURLOPT_REDIR_PROTOCOLS_STR, "http,https,ftp,ftps"},
};

// The option's default by the rows of a table of defaults, none where no row names it.
template <typename Row, size_t count>
auto DefaultOf(const Row (&rows)[count], CURLoption option, decltype(Row::value) none) noexcept {
  for (const Row &row : rows)
    if (row.option == option) return row.value;
  return none;
}

// The body or header lines go to libcurl's own destination again.
CURLcode UnsetSink(Transfer &transfer, bool headers) noexcept {
  const Callback which = headers ? Callback::Header : Callback::Body;
  transfer.stream(which).End();
  transfer.routine(which).clear();
  return transfer.Install(which);
}

// The upload comes from libcurl's own source again, of a size not known.
CURLcode UnsetUpload(Transfer &transfer) noexcept {
  const RequestBody::Kind kind = transfer.request_body().kind;
  if (kind == RequestBody::Kind::Stem || kind == RequestBody::Kind::Stream)
    TakeRequestBody(transfer, RequestBody::Kind::None);
  transfer.upload().End();
  std::string().swap(transfer.routine(Callback::Upload));
  const CURLcode code = transfer.Install(Callback::Upload);
  return code != CURLE_OK ? code : curl_easy_setopt(transfer.easy(), CURLOPT_INFILESIZE_LARGE, curl_off_t{-1});
}

// POST fields or a form end, and with them the POST they made of the request.
CURLcode UnsetBody(Transfer &transfer, RequestBody::Kind kind) noexcept {
  if (transfer.request_body().kind != kind) return CURLE_OK;
  TakeRequestBody(transfer, RequestBody::Kind::None);
  return curl_easy_setopt(transfer.easy(), CURLOPT_POST, 0L);
}

CURLcode UnsetErrorFile(Transfer &transfer) noexcept {
  std::string ignored;
  transfer.error_file().Close(&ignored);
  CURL *easy = transfer.easy();
  if (transfer.routine(Callback::Debug).empty()) curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, nullptr);
  return curl_easy_setopt(easy, CURLOPT_STDERR, stderr);
}

CURLcode UnsetNumber(Transfer &transfer, const OptionEntry &row) noexcept {
  CURL *easy = transfer.easy();
  if (row.kind == LARIATOPT_LARGE || row.kind == LARIATOPT_CURL_OFF_T) {
    const CURLoption option = LargeOption(row.option);
    if (option == CURLOPT_MAXFILESIZE_LARGE) transfer.set_receive_limit(0);
    return curl_easy_setopt(easy, option, static_cast<curl_off_t>(DefaultOf(kNumberDefaults, option, 0L)));
  }
  return curl_easy_setopt(easy, row.option, DefaultOf(kNumberDefaults, row.option, 0L));
}

CURLcode UnsetText(Transfer &transfer, const OptionEntry &row) noexcept {
  const CURLcode code = curl_easy_setopt(transfer.easy(), row.option, DefaultOf(kTextDefaults, row.option, nullptr));
  if (code == CURLE_OK) transfer.Keep(row.option, nullptr);
  return code;
}

// Sets the option's default.
Outcome Unset(GlobalData *gd, Transfer &transfer, const OptionEntry &row) noexcept {
  if (row.passes == LibcurlValue::MimeHandle) return SetoptResult(gd, UnsetBody(transfer, RequestBody::Kind::Form));
  // Setting the engine as the default is a deed, not a value; there is nothing to take back.
  if (row.passes == LibcurlValue::EnableFlag) return Outcome::Set;
  return KindRow(row.kind).unset(gd, transfer, row);
}

}  // namespace

Outcome UnsetOneOption(GlobalData *gd, Transfer &transfer, const RXSTRING &option) noexcept {
  const std::optional<OptionEntry> row = ResolveOption(gd, ArgumentText(option), AliasWarning::Write);
  if (!row) {
    LARIAT_RAISE_NAMED(gd, Error::InvalidOption, ArgumentText(option));
    return Outcome::UnknownName;
  }
  if (!row->replacement.empty()) WarnDeprecated("option", row->name, row->replacement);
  return Unset(gd, transfer, *row);
}

LARIAT_FUNCTION(CurlUnsetopt) {
  GlobalData *gd = BeginCurlFunction(Function::CurlUnsetopt, argc, argv);
  if (!gd) return 1;
  std::optional<Transfer *> transfer = TransferArgument(gd, argv[0], TransferUse::Changes);
  if (!transfer) return RxReturnString(gd, result, "");
  if (!*transfer)
    LARIAT_RAISE(gd, Error::InvalidHandle);
  else
    UnsetOneOption(gd, **transfer, argv[1]);
  return RxReturnString(gd, result, "");
}

Outcome UnsetTextOption(GlobalData *gd, Transfer &transfer, const OptionEntry &row) noexcept {
  return SetoptResult(gd, UnsetText(transfer, row));
}

Outcome UnsetListOption(GlobalData *gd, Transfer &transfer, const OptionEntry &row) noexcept {
  const Outcome outcome =
      SetoptResult(gd, curl_easy_setopt(transfer.easy(), row.option, static_cast<curl_slist *>(nullptr)));
  if (outcome == Outcome::Set) transfer.Keep(row.option, nullptr);
  return outcome;
}

Outcome UnsetBlobOption(GlobalData *gd, Transfer &transfer, const OptionEntry &row) noexcept {
  return SetoptResult(gd, curl_easy_setopt(transfer.easy(), row.option, static_cast<curl_blob *>(nullptr)));
}

Outcome UnsetOutputOption(GlobalData *gd, Transfer &transfer, const OptionEntry &row) noexcept {
  return SetoptResult(gd, UnsetSink(transfer, row.option == CURLOPT_HEADERDATA));
}

Outcome UnsetUploadOption(GlobalData *gd, Transfer &transfer, const OptionEntry &) noexcept {
  return SetoptResult(gd, UnsetUpload(transfer));
}

Outcome UnsetErrFileOption(GlobalData *gd, Transfer &transfer, const OptionEntry &) noexcept {
  return SetoptResult(gd, UnsetErrorFile(transfer));
}

Outcome UnsetFieldsOption(GlobalData *gd, Transfer &transfer, const OptionEntry &) noexcept {
  return SetoptResult(gd, UnsetBody(transfer, RequestBody::Kind::Fields));
}

Outcome UnsetFormOption(GlobalData *gd, Transfer &transfer, const OptionEntry &) noexcept {
  return SetoptResult(gd, UnsetBody(transfer, RequestBody::Kind::Form));
}

// A body the transfer holds keeps its own length.
Outcome UnsetBodySizeOption(GlobalData *gd, Transfer &transfer, const OptionEntry &) noexcept {
  RequestBody &body = transfer.request_body();
  if (body.held()) return Outcome::Set;
  body.announced = -1;
  return SetoptResult(gd, curl_easy_setopt(transfer.easy(), CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{-1}));
}

// The empty name gives the option back to libcurl.
Outcome UnsetRoutineOption(GlobalData *gd, Transfer &transfer, const OptionEntry &row) noexcept {
  if (row.option == CURLOPT_READFUNCTION) return SetoptResult(gd, UnsetUpload(transfer));
  const RXSTRING none{0, const_cast<char *>("")};
  return SetRoutine(gd, transfer, row, {none, nullptr, 3, nullptr});
}

// SHARE's default is no share.
Outcome UnsetUnsettableOption(GlobalData *gd, Transfer &transfer, const OptionEntry &row) noexcept {
  if (row.option == CURLOPT_SHARE) return SetShare(gd, transfer, RXSTRING{0, const_cast<char *>("")});
  LARIAT_RAISE_NAMED(gd, Error::UnsettableOption, row.name);
  return Outcome::Refused;
}

Outcome UnsetNumberOption(GlobalData *gd, Transfer &transfer, const OptionEntry &row) noexcept {
  return SetoptResult(gd, UnsetNumber(transfer, row));
}
