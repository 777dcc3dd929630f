// CurlUnsetopt: one option back to libcurl's default, with what the package kept for it
// let go.
#include "unsetopt.h"

#include "curl_options.h"
#include "errors.h"
#include "functions.h"
#include "handles.h"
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
  const char *text;
};
constexpr TextDefault kTextDefaults[] = {
    {CURLOPT_PROTOCOLS_STR, "all"},
    {CURLOPT_REDIR_PROTOCOLS_STR, "http,https,ftp,ftps"},
};

long NumberDefaultOf(CURLoption option) noexcept {
  for (const NumberDefault &row : kNumberDefaults)
    if (row.option == option) return row.value;
  return 0;
}

const char *TextDefaultOf(CURLoption option) noexcept {
  for (const TextDefault &row : kTextDefaults)
    if (row.option == option) return row.text;
  return nullptr;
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
    return curl_easy_setopt(easy, option, static_cast<curl_off_t>(NumberDefaultOf(option)));
  }
  return curl_easy_setopt(easy, row.option, NumberDefaultOf(row.option));
}

CURLcode UnsetText(Transfer &transfer, const OptionEntry &row) noexcept {
  const CURLcode code = curl_easy_setopt(transfer.easy(), row.option, TextDefaultOf(row.option));
  if (code == CURLE_OK) transfer.Keep(row.option, nullptr);
  return code;
}

// Sets the option's default.
Outcome Unset(GlobalData *gd, Transfer &transfer, const OptionEntry &row) noexcept {
  CURL *easy = transfer.easy();
  if (row.passes == LibcurlValue::MimeHandle) return SetoptResult(gd, UnsetBody(transfer, RequestBody::Kind::Form));
  // Setting the engine as the default is a deed, not a value; there is nothing to take back.
  if (row.passes == LibcurlValue::EnableFlag) return Outcome::Set;
  switch (row.kind) {
    case LARIATOPT_STRING:
    case LARIATOPT_CURL_STRING:
    case LARIATOPT_INFILENAME:
    case LARIATOPT_TLSAUTH: return SetoptResult(gd, UnsetText(transfer, row));
    case LARIATOPT_LIST:
    case LARIATOPT_CURL_SLIST: {
      const Outcome outcome = SetoptResult(gd, curl_easy_setopt(easy, row.option, static_cast<curl_slist *>(nullptr)));
      if (outcome == Outcome::Set) transfer.Keep(row.option, nullptr);
      return outcome;
    }
    case LARIATOPT_CURL_BLOB:
      return SetoptResult(gd, curl_easy_setopt(easy, row.option, static_cast<curl_blob *>(nullptr)));
    case LARIATOPT_OUTFILE:
    case LARIATOPT_OUTSTEM:
    case LARIATOPT_HEADERSTEM: return SetoptResult(gd, UnsetSink(transfer, row.option == CURLOPT_HEADERDATA));
    case LARIATOPT_INFILE:
    case LARIATOPT_INSTEM: return SetoptResult(gd, UnsetUpload(transfer));
    case LARIATOPT_ERRFILE: return SetoptResult(gd, UnsetErrorFile(transfer));
    case LARIATOPT_POST_FIELDS:
    case LARIATOPT_CURL_BODY: return SetoptResult(gd, UnsetBody(transfer, RequestBody::Kind::Fields));
    case LARIATOPT_POST_DATA:
    case LARIATOPT_HTTPPOST_FORM: return SetoptResult(gd, UnsetBody(transfer, RequestBody::Kind::Form));
    case LARIATOPT_CURL_BODY_SIZE: {
      // A body the transfer holds keeps its own length.
      RequestBody &body = transfer.request_body();
      if (body.held()) return Outcome::Set;
      body.announced = -1;
      return SetoptResult(gd, curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{-1}));
    }
    case LARIATOPT_CURL_ROUTINE: {
      if (row.option == CURLOPT_READFUNCTION) return SetoptResult(gd, UnsetUpload(transfer));
      // The empty name gives the option back to libcurl.
      const RXSTRING none{0, const_cast<char *>("")};
      return SetRoutine(gd, transfer, row, {none, nullptr, 3, nullptr});
    }
    case LARIATOPT_CURL_UNSETTABLE:
      if (row.option == CURLOPT_SHARE) return SetShare(gd, transfer, RXSTRING{0, const_cast<char *>("")});
      LARIAT_RAISE_NAMED(gd, Error::UnsettableOption, row.name);
      return Outcome::Refused;
    default: return SetoptResult(gd, UnsetNumber(transfer, row));
  }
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
