// libcurl's MIME interface: structures, parts and their settings. Structure and part
// numbers are checked as live handles; a part ends with its structure, and a structure
// given to a part as its contents ends with that part.
#include "errors.h"
#include "functions.h"
#include "handles.h"
#include "state.h"
#include "stems.h"
#include "values.h"

#include <curl/curl.h>

#include <cstring>

namespace {

using TextSetter = CURLcode (*)(curl_mimepart *part, const char *text);

int ReturnEmpty(GlobalData *gd, PRXSTRING result) noexcept { return RxReturnString(gd, result, ""); }

void ReportIfFailed(GlobalData *gd, CURLcode code) noexcept {
  if (code != CURLE_OK) LARIAT_CURL_ERROR(gd, code);
}

// The second argument as libcurl takes it: null when empty or omitted.
const char *TextArgument(const RXSTRING &arg) noexcept { return arg.strptr && arg.strlength ? arg.strptr : nullptr; }

// Setting a part's data, file contents or subparts replaces its earlier contents, which
// libcurl releases together with any structure nested there.
void ContentsReplaced(GlobalData *gd, const void *part) noexcept { ForgetOwnedHandles(gd, part, HandleKind::Mime); }

// Converts the part argument of a setter; null (with error 5 raised) when it is no live part.
curl_mimepart *PartArgument(GlobalData *gd, const RXSTRING &arg) noexcept {
  std::optional<void *> part = HandleArgument(gd, arg, HandleKind::MimePart);
  if (part && !*part) {
    LARIAT_RAISE(gd, Error::InvalidHandle);
    return nullptr;
  }
  return part ? static_cast<curl_mimepart *>(*part) : nullptr;
}

int SetText(Function function, TextSetter setter, bool replaces_contents, ULONG argc, PRXSTRING argv,
            PRXSTRING result) noexcept {
  GlobalData *gd = BeginCurlFunction(function, argc, argv);
  if (!gd) return 1;
  if (curl_mimepart *part = PartArgument(gd, argv[0])) {
    if (replaces_contents) ContentsReplaced(gd, part);
    ReportIfFailed(gd, setter(part, TextArgument(argv[1])));
  }
  return ReturnEmpty(gd, result);
}

}  // namespace

LARIAT_FUNCTION(CurlMimeInit) {
  GlobalData *gd = BeginCurlFunction(Function::CurlMimeInit, argc, argv);
  if (!gd) return 1;
  std::optional<void *> easy = HandleArgument(gd, argv[0], HandleKind::Easy);
  if (!easy) return ReturnEmpty(gd, result);
  curl_mime *mime = curl_mime_init(static_cast<CURL *>(*easy));
  // The program's reference; a transfer handle given the structure holds another.
  if (mime && !KeepValue(gd, ValueKind::Mime, mime)) mime = nullptr;
  if (mime && !RememberHandle(gd, HandleKind::Mime, mime)) {
    DropValue(gd, mime);
    mime = nullptr;
  }
  if (!mime && *easy) LARIAT_RAISE(gd, Error::NoMemory);
  return RxReturnPointer(gd, result, mime);
}

LARIAT_FUNCTION(CurlMimeFree) {
  GlobalData *gd = BeginCurlFunction(Function::CurlMimeFree, argc, argv);
  if (!gd) return 1;
  std::optional<void *> mime = HandleArgument(gd, argv[0], HandleKind::Mime);
  // A structure nested in a part belongs to that part.
  if (mime && *mime && HandleOwner(gd, *mime)) {
    LARIAT_RAISE(gd, Error::InvalidHandle);
    mime.reset();
  }
  if (mime && *mime) {
    ForgetHandle(gd, *mime);
    DropValue(gd, *mime);
  }
  return ReturnEmpty(gd, result);
}

LARIAT_FUNCTION(CurlMimeAddpart) {
  GlobalData *gd = BeginCurlFunction(Function::CurlMimeAddpart, argc, argv);
  if (!gd) return 1;
  std::optional<void *> mime = HandleArgument(gd, argv[0], HandleKind::Mime);
  if (!mime || !*mime) {
    if (mime) LARIAT_RAISE(gd, Error::InvalidHandle);
    return ReturnEmpty(gd, result);
  }
  curl_mimepart *part = curl_mime_addpart(static_cast<curl_mime *>(*mime));
  // A part that cannot be recorded stays with its structure, which releases it.
  if (part && !RememberHandle(gd, HandleKind::MimePart, part, *mime)) {
    LARIAT_RAISE(gd, Error::NoMemory);
    part = nullptr;
  }
  return RxReturnPointer(gd, result, part);
}

LARIAT_FUNCTION(CurlMimeName) { return SetText(Function::CurlMimeName, curl_mime_name, false, argc, argv, result); }

LARIAT_FUNCTION(CurlMimeType) { return SetText(Function::CurlMimeType, curl_mime_type, false, argc, argv, result); }

LARIAT_FUNCTION(CurlMimeFilename) {
  return SetText(Function::CurlMimeFilename, curl_mime_filename, false, argc, argv, result);
}

LARIAT_FUNCTION(CurlMimeFiledata) {
  return SetText(Function::CurlMimeFiledata, curl_mime_filedata, true, argc, argv, result);
}

LARIAT_FUNCTION(CurlMimeData) {
  GlobalData *gd = BeginCurlFunction(Function::CurlMimeData, argc, argv);
  if (!gd) return 1;
  if (curl_mimepart *part = PartArgument(gd, argv[0])) {
    ContentsReplaced(gd, part);
    const char *data = TextArgument(argv[1]);
    ReportIfFailed(gd, curl_mime_data(part, data, data ? argv[1].strlength : 0));
  }
  return ReturnEmpty(gd, result);
}

LARIAT_FUNCTION(CurlMimeEncoder) {
  GlobalData *gd = BeginCurlFunction(Function::CurlMimeEncoder, argc, argv);
  if (!gd) return 1;
  if (curl_mimepart *part = PartArgument(gd, argv[0])) {
    if (const char *encoding = TextArgument(argv[1]))
      ReportIfFailed(gd, curl_mime_encoder(part, encoding));
    else
      LARIAT_RAISE(gd, Error::FieldMissing);
  }
  return ReturnEmpty(gd, result);
}

LARIAT_FUNCTION(CurlMimeHeaders) {
  GlobalData *gd = BeginCurlFunction(Function::CurlMimeHeaders, argc, argv);
  if (!gd) return 1;
  curl_mimepart *part = PartArgument(gd, argv[0]);
  if (!part) return ReturnEmpty(gd, result);
  const RXSTRING &stem = argv[1];
  int count = 0;
  if (!RxIsStemName(stem) || !GetRexxVariableNumber(gd, stem.strptr, &count, 0) || count < 0) {
    LARIAT_RAISE(gd, Error::InvalidStem);
    return ReturnEmpty(gd, result);
  }
  curl_slist *headers = nullptr;
  if (!StemToList(gd, stem.strptr, count, "CurlMimeHeaders(LARIATOPT_LIST)", &headers)) return ReturnEmpty(gd, result);
  CURLcode code = curl_mime_headers(part, headers, 1);
  if (code != CURLE_OK) curl_slist_free_all(headers);
  ReportIfFailed(gd, code);
  return ReturnEmpty(gd, result);
}

LARIAT_FUNCTION(CurlMimeSubparts) {
  GlobalData *gd = BeginCurlFunction(Function::CurlMimeSubparts, argc, argv);
  if (!gd) return 1;
  curl_mimepart *part = PartArgument(gd, argv[0]);
  if (!part) return ReturnEmpty(gd, result);
  std::optional<void *> mime = HandleArgument(gd, argv[1], HandleKind::Mime);
  // A structure already nested in a part cannot be given to another.
  if (mime && *mime && HandleOwner(gd, *mime)) {
    LARIAT_RAISE(gd, Error::InvalidHandle);
    mime.reset();
  }
  if (!mime) return ReturnEmpty(gd, result);
  CURLcode code = curl_mime_subparts(part, static_cast<curl_mime *>(*mime));
  // libcurl releases the part's earlier contents before it checks the new structure,
  // so they are gone even when it refuses that structure.
  ContentsReplaced(gd, part);
  if (code == CURLE_OK && *mime) {
    ReparentHandle(gd, *mime, part);
    DisownValue(gd, *mime);
  }
  ReportIfFailed(gd, code);
  return ReturnEmpty(gd, result);
}
