// libcurl's MIME interface: structures, parts and their settings. Structure and part
// numbers are checked as live handles; a part ends with its structure, and a structure
// given to a part as its contents ends with that part.
#include "errors.h"
#include "functions.h"
#include "handles.h"
#include "name_lookup.h"
#include "runner.h"
#include "stems.h"
#include "transfer.h"

#include <curl/curl.h>

#include <cstring>
#include <new>

namespace {

using TextSetter = CURLcode (*)(curl_mimepart *part, const char *text);

void ReportIfFailed(GlobalData *gd, CURLcode code) noexcept {
  if (code != CURLE_OK) LARIAT_CURL_ERROR(gd, code);
}

// Setting a part's data, file contents or subparts replaces its earlier contents, which
// libcurl releases together with any structure nested there.
void ContentsReplaced(GlobalData *gd, MimePart &part) noexcept {
  if (!part.subparts) return;
  const HandleNumber nested = part.subparts;
  part.subparts = 0;
  Handles(gd).ForgetStructure(nested);
}

// Whether a transfer of a run that goes on sends the structure, or the one it is nested
// in: then it stays as it is while the run lasts (error 16 raised).
bool Sent(GlobalData *gd, HandleNumber number) noexcept {
  HandleRegistry &handles = Handles(gd);
  std::shared_ptr<MimeStructure> structure = handles.FindStructure(number);
  while (structure && structure->nested_in) {
    const MimePart *part = handles.FindPart(structure->nested_in);
    structure = part ? handles.FindStructure(part->structure) : nullptr;
  }
  if (!structure || !SentByARun(gd, structure.get())) return false;
  LARIAT_RAISE(gd, Error::HandleBusy);
  return true;
}

// The part argument of a setter; null (with error 5 raised) when it is no live part, or
// (16) when it is sent.
MimePart *LivePart(GlobalData *gd, const RXSTRING &arg) noexcept {
  std::optional<MimePart *> part = PartArgument(gd, arg);
  if (part && !*part) LARIAT_RAISE(gd, Error::InvalidHandle);
  if (!part || !*part || Sent(gd, (*part)->structure)) return nullptr;
  return *part;
}

int SetText(Function function, TextSetter setter, bool replaces_contents, ULONG argc, PRXSTRING argv,
            PRXSTRING result) noexcept {
  GlobalData *gd = BeginCurlFunction(function, argc, argv);
  if (!gd) return 1;
  if (MimePart *part = LivePart(gd, argv[0])) {
    // A file name or text with a NUL byte would reach libcurl cut short.
    if (HoldsNul(argv[1])) {
      if (function == Function::CurlMimeFiledata)
        LARIAT_RAISE(gd, Error::InvalidFile);
      else
        LARIAT_RAISE_NUL(gd, RowOf(function).name);
      return RxReturnString(gd, result, "");
    }
    // libcurl reads a C text; an argument need not be terminated.
    const std::optional<std::string> text = TerminatedCopy(gd, argv[1]);
    if (!text) return RxReturnString(gd, result, "");
    if (replaces_contents) ContentsReplaced(gd, *part);
    ReportIfFailed(gd, setter(part->part, text->empty() ? nullptr : text->c_str()));
  }
  return RxReturnString(gd, result, "");
}

// A structure's result: its number, or the empty string for none.
int ReturnHandle(GlobalData *gd, PRXSTRING result, HandleNumber number) noexcept {
  return RxReturnPointer(gd, result, reinterpret_cast<void *>(static_cast<uintptr_t>(number)));
}

}  // namespace

LARIAT_FUNCTION(CurlMimeInit) {
  GlobalData *gd = BeginCurlFunction(Function::CurlMimeInit, argc, argv);
  if (!gd) return 1;
  std::optional<Transfer *> transfer = TransferArgument(gd, argv[0]);
  if (!transfer) return RxReturnString(gd, result, "");
  curl_mime *mime = curl_mime_init(*transfer ? (*transfer)->easy() : nullptr);
  HandleNumber number = 0;
  if (mime) {
    std::shared_ptr<MimeStructure> structure;
    try {
      structure = std::make_shared<MimeStructure>(mime);
    } catch (const std::bad_alloc &) {
      curl_mime_free(mime);
    }
    // The program's reference; a transfer given the structure holds another (HoldToSend).
    if (structure) number = Handles(gd).Add(std::move(structure));
  }
  if (!number && *transfer) LARIAT_RAISE(gd, Error::NoMemory);
  return ReturnHandle(gd, result, number);
}

LARIAT_FUNCTION(CurlMimeFree) {
  GlobalData *gd = BeginCurlFunction(Function::CurlMimeFree, argc, argv);
  if (!gd) return 1;
  std::optional<std::shared_ptr<MimeStructure>> structure = StructureArgument(gd, argv[0]);
  // A structure nested in a part belongs to that part.
  if (structure && *structure && (*structure)->nested_in) {
    LARIAT_RAISE(gd, Error::InvalidHandle);
  } else if (structure && *structure && !Sent(gd, (*structure)->number)) {
    Handles(gd).ForgetStructure((*structure)->number);
  }
  return RxReturnString(gd, result, "");
}

LARIAT_FUNCTION(CurlMimeAddpart) {
  GlobalData *gd = BeginCurlFunction(Function::CurlMimeAddpart, argc, argv);
  if (!gd) return 1;
  std::optional<std::shared_ptr<MimeStructure>> structure = StructureArgument(gd, argv[0]);
  // The null structure: libcurl makes no part of it, which is the empty result.
  if (!structure || !*structure || Sent(gd, (*structure)->number)) return RxReturnString(gd, result, "");
  curl_mimepart *part = curl_mime_addpart((*structure)->mime);
  HandleNumber number = part ? Handles(gd).Add(MimePart{part, (*structure)->number}) : 0;
  // A part that cannot be recorded stays with its structure, which releases it.
  if (part && !number) LARIAT_RAISE(gd, Error::NoMemory);
  return ReturnHandle(gd, result, number);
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
  if (MimePart *part = LivePart(gd, argv[0])) {
    ContentsReplaced(gd, *part);
    const char *data = TextOrNull(argv[1]);
    ReportIfFailed(gd, curl_mime_data(part->part, data, data ? argv[1].strlength : 0));
  }
  return RxReturnString(gd, result, "");
}

LARIAT_FUNCTION(CurlMimeEncoder) {
  GlobalData *gd = BeginCurlFunction(Function::CurlMimeEncoder, argc, argv);
  if (!gd) return 1;
  if (MimePart *part = LivePart(gd, argv[0])) {
    if (HoldsNul(argv[1]))
      LARIAT_RAISE_NUL(gd, RowOf(Function::CurlMimeEncoder).name);
    else if (!HasText(argv[1]))
      LARIAT_RAISE(gd, Error::FieldMissing);
    else if (const std::optional<std::string> encoding = TerminatedCopy(gd, argv[1]))
      ReportIfFailed(gd, curl_mime_encoder(part->part, encoding->c_str()));
  }
  return RxReturnString(gd, result, "");
}

LARIAT_FUNCTION(CurlMimeHeaders) {
  GlobalData *gd = BeginCurlFunction(Function::CurlMimeHeaders, argc, argv);
  if (!gd) return 1;
  MimePart *part = LivePart(gd, argv[0]);
  if (!part) return RxReturnString(gd, result, "");
  const RXSTRING &stem = argv[1];
  const long count = RxIsStemName(stem) ? StemCount(gd, ArgumentText(stem)) : -1;
  if (count < 0) {
    LARIAT_RAISE(gd, Error::InvalidStem);
    return RxReturnString(gd, result, "");
  }
  curl_slist *headers = nullptr;
  if (!StemToList(gd, ArgumentText(stem), count, "CurlMimeHeaders(LARIATOPT_LIST)", &headers))
    return RxReturnString(gd, result, "");
  CURLcode code = curl_mime_headers(part->part, headers, 1);
  if (code != CURLE_OK) curl_slist_free_all(headers);
  ReportIfFailed(gd, code);
  return RxReturnString(gd, result, "");
}

LARIAT_FUNCTION(CurlMimeSubparts) {
  GlobalData *gd = BeginCurlFunction(Function::CurlMimeSubparts, argc, argv);
  if (!gd) return 1;
  MimePart *part = LivePart(gd, argv[0]);
  if (!part) return RxReturnString(gd, result, "");
  std::optional<std::shared_ptr<MimeStructure>> structure = StructureArgument(gd, argv[1]);
  if (!structure) return RxReturnString(gd, result, "");
  // A structure already nested in a part, or one that a transfer holds to send, cannot be
  // given to a part: libcurl would free it with the part.
  if (*structure && ((*structure)->nested_in || (*structure)->senders > 0)) {
    LARIAT_RAISE(gd, Error::InvalidHandle);
    return RxReturnString(gd, result, "");
  }
  CURLcode code = curl_mime_subparts(part->part, *structure ? (*structure)->mime : nullptr);
  // libcurl releases the part's earlier contents before it checks the new structure,
  // so they are gone even when it refuses that structure.
  ContentsReplaced(gd, *part);
  if (code == CURLE_OK && *structure) {
    (*structure)->nested_in = HandleArgumentNumber(gd, argv[0]).value_or(0);
    part->subparts = (*structure)->number;
  }
  ReportIfFailed(gd, code);
  return RxReturnString(gd, result, "");
}
