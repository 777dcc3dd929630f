/*
 * Turns internal errors and libcurl result codes into Rexx variables that a program can test, and
 * keeps the same numbers in the package data. Internal errors pass through StoreIntError,
 * libcurl's through SetCURLError, and both paths end in SetErrorVariable, which builds the
 * variable's name. A failed libcurl call takes both paths, so it fills both pairs of variables.
 * BeginCurlFunction reads the kept numbers to decide whether a pair needs clearing, so a number
 * and its variables have to change together. The table of names is checked while compiling, which
 * lets CurlErrorName use a code directly as an index.
 */
#include "errors.h"

#include "bounded.h"
#include "state.h"

#include <curl/curl.h>

#include <cstring>
#include <iterator>

namespace {

// libcurl's result codes by name, one row per code from 0 on; the names are the older
// ones programs test for, so a row's name need not be its constant's.
struct CurlErrorRow {
  // Read by the compile-time check alone; the lookup goes by the row's position.
  CURLcode code;
  const char *name;
};

constexpr CurlErrorRow kCurlErrorRows[] = {
    {CURLE_OK, "OK"},
    {CURLE_UNSUPPORTED_PROTOCOL, "UNSUPPORTED_PROTOCOL"},
    {CURLE_FAILED_INIT, "FAILED_INIT"},
    {CURLE_URL_MALFORMAT, "URL_MALFORMAT"},
    {CURLE_NOT_BUILT_IN, "NOT_BUILT_IN"},
    {CURLE_COULDNT_RESOLVE_PROXY, "COULDNT_RESOLVE_PROXY"},
    {CURLE_COULDNT_RESOLVE_HOST, "COULDNT_RESOLVE_HOST"},
    {CURLE_COULDNT_CONNECT, "COULDNT_CONNECT"},
    {CURLE_WEIRD_SERVER_REPLY, "FTP_WEIRD_SERVER_REPLY"},
    {CURLE_REMOTE_ACCESS_DENIED, "FTP_ACCESS_DENIED"},
    {CURLE_FTP_ACCEPT_FAILED, "FTP_ACCEPT_FAILED"},
    {CURLE_FTP_WEIRD_PASS_REPLY, "FTP_WEIRD_PASS_REPLY"},
    {CURLE_FTP_ACCEPT_TIMEOUT, "FTP_ACCEPT_TIMEOUT"},
    {CURLE_FTP_WEIRD_PASV_REPLY, "FTP_WEIRD_PASV_REPLY"},
    {CURLE_FTP_WEIRD_227_FORMAT, "FTP_WEIRD_227_FORMAT"},
    {CURLE_FTP_CANT_GET_HOST, "FTP_CANT_GET_HOST"},
    {CURLE_HTTP2, "FTP_CANT_RECONNECT"},
    {CURLE_FTP_COULDNT_SET_TYPE, "FTP_COULDNT_SET_BINARY"},
    {CURLE_PARTIAL_FILE, "PARTIAL_FILE"},
    {CURLE_FTP_COULDNT_RETR_FILE, "FTP_COULDNT_RETR_FILE"},
    {CURLE_OBSOLETE20, "FTP_WRITE_ERROR"},
    {CURLE_QUOTE_ERROR, "FTP_QUOTE_ERROR"},
    {CURLE_HTTP_RETURNED_ERROR, "HTTP_NOT_FOUND"},
    {CURLE_WRITE_ERROR, "WRITE_ERROR"},
    {CURLE_OBSOLETE24, "MALFORMAT_USER"},
    {CURLE_UPLOAD_FAILED, "FTP_COULDNT_STOR_FILE"},
    {CURLE_READ_ERROR, "READ_ERROR"},
    {CURLE_OUT_OF_MEMORY, "OUT_OF_MEMORY"},
    {CURLE_OPERATION_TIMEDOUT, "OPERATION_TIMEOUTED"},
    {CURLE_OBSOLETE29, "FTP_COULDNT_SET_ASCII"},
    {CURLE_FTP_PORT_FAILED, "FTP_PORT_FAILED"},
    {CURLE_FTP_COULDNT_USE_REST, "FTP_COULDNT_USE_REST"},
    {CURLE_OBSOLETE32, "FTP_COULDNT_GET_SIZE"},
    {CURLE_RANGE_ERROR, "HTTP_RANGE_ERROR"},
    {CURLE_HTTP_POST_ERROR, "HTTP_POST_ERROR"},
    {CURLE_SSL_CONNECT_ERROR, "SSL_CONNECT_ERROR"},
    {CURLE_BAD_DOWNLOAD_RESUME, "FTP_BAD_DOWNLOAD_RESUME"},
    {CURLE_FILE_COULDNT_READ_FILE, "FILE_COULDNT_READ_FILE"},
    {CURLE_LDAP_CANNOT_BIND, "LDAP_CANNOT_BIND"},
    {CURLE_LDAP_SEARCH_FAILED, "LDAP_SEARCH_FAILED"},
    {CURLE_OBSOLETE40, "LIBRARY_NOT_FOUND"},
    {CURLE_FUNCTION_NOT_FOUND, "FUNCTION_NOT_FOUND"},
    {CURLE_ABORTED_BY_CALLBACK, "ABORTED_BY_CALLBACK"},
    {CURLE_BAD_FUNCTION_ARGUMENT, "BAD_FUNCTION_ARGUMENT"},
    {CURLE_OBSOLETE44, "BAD_CALLING_ORDER"},
    {CURLE_INTERFACE_FAILED, "HTTP_PORT_FAILED"},
    {CURLE_OBSOLETE46, "BAD_PASSWORD_ENTERED"},
    {CURLE_TOO_MANY_REDIRECTS, "TOO_MANY_REDIRECTS "},  // the trailing blanks here and below are described
    {CURLE_UNKNOWN_OPTION, "UNKNOWN_OPTION"},
    {CURLE_SETOPT_OPTION_SYNTAX, "TELNET_OPTION_SYNTAX "},
    {CURLE_OBSOLETE50, "OBSOLETE"},
    {CURLE_OBSOLETE51, "SSL_PEER_CERTIFICATE"},
    {CURLE_GOT_NOTHING, "GOT_NOTHING"},
    {CURLE_SSL_ENGINE_NOTFOUND, "SSL_ENGINE_NOTFOUND"},
    {CURLE_SSL_ENGINE_SETFAILED, "SSL_ENGINE_SETFAILED"},
    {CURLE_SEND_ERROR, "SEND_ERROR"},
    {CURLE_RECV_ERROR, "RECV_ERROR"},
    {CURLE_OBSOLETE57, "SHARE_IN_USE"},
    {CURLE_SSL_CERTPROBLEM, "SSL_CERTPROBLEM"},
    {CURLE_SSL_CIPHER, "SSL_CIPHER"},
    {CURLE_PEER_FAILED_VERIFICATION, "SSL_CACERT"},
    {CURLE_BAD_CONTENT_ENCODING, "BAD_CONTENT_ENCODING"},
    {CURLE_OBSOLETE62, "LDAP_INVALID_URL"},
    {CURLE_FILESIZE_EXCEEDED, "FILESIZE_EXCEEDED"},
    {CURLE_USE_SSL_FAILED, "USE_SSL_FAILED"},
    {CURLE_SEND_FAIL_REWIND, "SEND_FAIL_REWIND"},
    {CURLE_SSL_ENGINE_INITFAILED, "SSL_ENGINE_INITFAILED"},
    {CURLE_LOGIN_DENIED, "LOGIN_DENIED"},
    {CURLE_TFTP_NOTFOUND, "TFTP_NOTFOUND"},
    {CURLE_TFTP_PERM, "TFTP_PERM"},
    {CURLE_REMOTE_DISK_FULL, "TFTP_DISKFULL"},
    {CURLE_TFTP_ILLEGAL, "TFTP_ILLEGAL"},
    {CURLE_TFTP_UNKNOWNID, "TFTP_UNKNOWNID"},
    {CURLE_REMOTE_FILE_EXISTS, "TFTP_EXISTS"},
    {CURLE_TFTP_NOSUCHUSER, "TFTP_NOSUCHUSER"},
    {CURLE_OBSOLETE75, "CONV_FAILED"},
    {CURLE_OBSOLETE76, "CONV_REQD"},
    {CURLE_SSL_CACERT_BADFILE, "SSL_CACERT_BADFILE"},
    {CURLE_REMOTE_FILE_NOT_FOUND, "REMOTE_FILE_NOT_FOUND"},
    {CURLE_SSH, "SSH"},
    {CURLE_SSL_SHUTDOWN_FAILED, "SSL_SHUTDOWN_FAILED"},
    {CURLE_AGAIN, "AGAIN"},
    {CURLE_SSL_CRL_BADFILE, "SSL_CRL_BADFILE"},
    {CURLE_SSL_ISSUER_ERROR, "SSL_ISSUER_ERROR"},
    {CURLE_FTP_PRET_FAILED, "FTP_PRET_FAILED"},
    {CURLE_RTSP_CSEQ_ERROR, "RTSP_CSEQ_ERROR"},
    {CURLE_RTSP_SESSION_ERROR, "RTSP_SESSION_ERROR"},
    {CURLE_FTP_BAD_FILE_LIST, "FTP_BAD_FILE_LIST"},
    {CURLE_CHUNK_FAILED, "CHUNK_FAILED"},
    {CURLE_NO_CONNECTION_AVAILABLE, "NO_CONNECTION_AVAILABLE"},
    {CURLE_SSL_PINNEDPUBKEYNOTMATCH, "SSL_PINNEDPUBKEYNOTMATCH"},
    {CURLE_SSL_INVALIDCERTSTATUS, "SSL_INVALIDCERTSTATUS"},
    {CURLE_HTTP2_STREAM, "HTTP2_STREAM"},
};

// Runs while compiling. A row left out, doubled or swapped shifts a code away from its index and
// makes this false, where CurlErrorName would otherwise return a neighbour's name.
constexpr bool EveryRowInPlace() noexcept {
  for (size_t i = 0; i < std::size(kCurlErrorRows); ++i)
    if (kCurlErrorRows[i].code != static_cast<CURLcode>(i)) return false;
  return true;
}
static_assert(EveryRowInPlace(), "row i of kCurlErrorRows names result code i");
// The check of positions also passes for a table that stops early, so the length is tested too:
// the last code is 92, which makes 93 rows. A row added at the end needs a new last constant here.
static_assert(std::size(kCurlErrorRows) == CURLE_HTTP2_STREAM + 1, "names of result codes 0 to 92");

}  // namespace

namespace {

// The prefix takes at most LARIAT_ERROR_PREFIX_SIZE - 1 characters and the closing NUL one, which
// leaves at least 16 for the suffix. The longest suffixes used here, CURLERRM and CURLCODE, need
// 8.
constexpr size_t kVariableNameSize = LARIAT_ERROR_PREFIX_SIZE + 16;

// Sets the error variable prefix + suffix to value.
void SetErrorVariable(GlobalData *gd, const char *suffix, const char *value) noexcept {
  // The prefix (NUL-ended within its field) and a suffix of this file's fit the name.
  char name[kVariableNameSize];
  const char *prefix = PackageData(gd)->error_prefix;
  const size_t prefix_length = strnlen(prefix, LARIAT_ERROR_PREFIX_SIZE - 1);
  // The suffix is limited to what the prefix leaves free, less one byte for the NUL, so the two
  // copies below stay inside name even if a longer suffix is added.
  const size_t suffix_length = strnlen(suffix, sizeof name - 1 - prefix_length);
  std::memcpy(name, prefix, prefix_length);
  std::memcpy(name + prefix_length, suffix, suffix_length);
  const size_t length = prefix_length + suffix_length;
  name[length] = '\0';
  // The value is measured with strlen, so it must be a NUL-ended string and not null; an empty one
  // is fine and is how the message variables are cleared.
  SetRexxVariable(gd, name, length, value, std::strlen(value));
}

void SetErrorCode(GlobalData *gd, const char *suffix, int code) noexcept {
  // The longest int, -2147483648, takes 11 characters and a NUL, so 16 bytes are enough.
  char text[16];
  FormatBounded(text, sizeof text, "%d", code);
  SetErrorVariable(gd, suffix, text);
}

}  // namespace

namespace {

// The shared end of the internal error setters. The number is kept and published negated, while
// the message shows it positive with at least two digits: number 3 gives INTCODE -3 and a message
// that starts with LARIAT-03.
int StoreIntError(GlobalData *gd, const char *file, int line, int number, const char *text) noexcept {
  RxTraceInternal(gd, "SetIntError", "%s,%d,%d,%s", file, line, number, text);
  CurlPackageData *data = PackageData(gd);
  data->internal_error = -number;
  char message[LARIAT_ERROR_MESSAGE_SIZE];
  // With the internal run flag the message also names the source file and line that raised the
  // error; the prefix is then written "Lariat" instead of "LARIAT".
  if (gd->run_flags & RUNFLAG_INTERNAL)
    FormatBounded(message, sizeof message, "Lariat-%02d: %s [%s:%d]", number, text, file, line);
  else
    FormatBounded(message, sizeof message, "LARIAT-%02d: %s", number, text);
  SetErrorVariable(gd, "INTERRM", message);
  SetErrorCode(gd, "INTCODE", data->internal_error);
  return data->internal_error;
}

}  // namespace

int SetIntError(GlobalData *gd, const char *file, int line, Error error) noexcept {
  const ErrorRow &row = RowOf(error);
  // The text is handed on as a C string without its length, so the texts in errors.def have to be
  // NUL-ended literals.
  return StoreIntError(gd, file, line, row.number, row.text.data());
}

int SetNamedIntError(GlobalData *gd, const char *file, int line, Error error, std::string_view name) noexcept {
  const ErrorRow &row = RowOf(error);
  char composed[LARIAT_ERROR_MESSAGE_SIZE];
  // A precision is an int, so the size is capped at the buffer's 350 before the cast; a huge size
  // could otherwise turn negative, which printf rules treat as no precision at all.
  const int shown = static_cast<int>(name.size() < sizeof composed ? name.size() : sizeof composed);
  // The precisions let name be a view without a closing NUL. An empty view may hold a null
  // pointer, which is replaced by an empty string.
  FormatBounded(composed, sizeof composed, "%.*s%.*s%.*s", static_cast<int>(row.text.size()), row.text.data(),
                static_cast<int>(row.separator.size()), row.separator.data(), shown, name.data() ? name.data() : "");
  return StoreIntError(gd, file, line, row.number, composed);
}

// The remark about the NUL byte is added to the name and not to the error's text, so the ordinary
// InvalidOption message can be used: for an option URL the name part reads "URL (a NUL byte in its
// value)".
int SetNulValueError(GlobalData *gd, const char *file, int line, std::string_view name) noexcept {
  char named[LARIAT_ERROR_MESSAGE_SIZE];
  FormatBounded(named, sizeof named, "%.*s (a NUL byte in its value)", static_cast<int>(name.size()), name.data());
  return SetNamedIntError(gd, file, line, Error::InvalidOption, named);
}

int ClearIntError(GlobalData *gd) noexcept {
  RxTraceInternal(gd, "ClearIntError", nullptr);
  CurlPackageData *data = PackageData(gd);
  // Zero is what BeginCurlFunction takes as nothing pending, so under ErrorClearing::Pending the
  // next function skips this call and its two variable writes.
  data->internal_error = 0;
  SetErrorVariable(gd, "INTERRM", "");
  SetErrorVariable(gd, "INTCODE", "0");
  return data->internal_error;
}

// Unlike an internal error's number, the code is stored and published with its own sign. It should
// not be 0: the text would be set with nothing marked as pending, and a later pending clear would
// pass over it.
void SetCURLError(GlobalData *gd, int code, const char *text) noexcept {
  RxTraceInternal(gd, "SetCURLError", "%d,%s", code, text);
  PackageData(gd)->curl_error = code;
  SetErrorVariable(gd, "CURLERRM", text);
  SetErrorCode(gd, "CURLCODE", code);
}

void ClearCURLError(GlobalData *gd) noexcept {
  RxTraceInternal(gd, "ClearCURLError", nullptr);
  SetErrorVariable(gd, "CURLERRM", "");
  SetErrorVariable(gd, "CURLCODE", "0");
  PackageData(gd)->curl_error = 0;
}

void ReportCurlFailure(GlobalData *gd, const char *file, int line, int code) noexcept {
  // Fits codes of the easy interface only. The multi and share interfaces number their results
  // separately, so code 1 there is not UNSUPPORTED_PROTOCOL, and their callers pass a name to
  // ReportNamedCurlFailure.
  ReportNamedCurlFailure(gd, file, line, code, CurlErrorName(code));
}

void ReportNamedCurlFailure(GlobalData *gd, const char *file, int line, int code, const char *name) noexcept {
  // The internal error just says that libcurl failed; the second call tells why. For code 7 the
  // program finds INTCODE -1 beside CURLCODE 7 and CURLERRM COULDNT_CONNECT.
  SetIntError(gd, file, line, Error::CurlError);
  SetCURLError(gd, code, name);
}

const char *CurlErrorName(int code) noexcept {
  constexpr int kNamed = static_cast<int>(std::size(kCurlErrorRows));
  // Codes 0 to 92 index the table. A negative code or one from 93 on would read outside it and
  // gets libcurl's description instead, which is a sentence and not a name of this style.
  return code >= 0 && code < kNamed ? kCurlErrorRows[code].name : curl_easy_strerror(static_cast<CURLcode>(code));
}
