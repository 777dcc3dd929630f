#include "errors.h"

#include "bounded.h"
#include "state.h"

#include <curl/curl.h>

#include <cstring>
#include <iterator>

const char *const CurlErrorNames[] = {
    "OK",
    "UNSUPPORTED_PROTOCOL",
    "FAILED_INIT",
    "URL_MALFORMAT",
    "NOT_BUILT_IN",
    "COULDNT_RESOLVE_PROXY",
    "COULDNT_RESOLVE_HOST",
    "COULDNT_CONNECT",
    "FTP_WEIRD_SERVER_REPLY",
    "FTP_ACCESS_DENIED",
    "FTP_ACCEPT_FAILED",
    "FTP_WEIRD_PASS_REPLY",
    "FTP_ACCEPT_TIMEOUT",
    "FTP_WEIRD_PASV_REPLY",
    "FTP_WEIRD_227_FORMAT",
    "FTP_CANT_GET_HOST",
    "FTP_CANT_RECONNECT",
    "FTP_COULDNT_SET_BINARY",
    "PARTIAL_FILE",
    "FTP_COULDNT_RETR_FILE",
    "FTP_WRITE_ERROR",
    "FTP_QUOTE_ERROR",
    "HTTP_NOT_FOUND",
    "WRITE_ERROR",
    "MALFORMAT_USER",
    "FTP_COULDNT_STOR_FILE",
    "READ_ERROR",
    "OUT_OF_MEMORY",
    "OPERATION_TIMEOUTED",
    "FTP_COULDNT_SET_ASCII",
    "FTP_PORT_FAILED",
    "FTP_COULDNT_USE_REST",
    "FTP_COULDNT_GET_SIZE",
    "HTTP_RANGE_ERROR",
    "HTTP_POST_ERROR",
    "SSL_CONNECT_ERROR",
    "FTP_BAD_DOWNLOAD_RESUME",
    "FILE_COULDNT_READ_FILE",
    "LDAP_CANNOT_BIND",
    "LDAP_SEARCH_FAILED",
    "LIBRARY_NOT_FOUND",
    "FUNCTION_NOT_FOUND",
    "ABORTED_BY_CALLBACK",
    "BAD_FUNCTION_ARGUMENT",
    "BAD_CALLING_ORDER",
    "HTTP_PORT_FAILED",
    "BAD_PASSWORD_ENTERED",
    "TOO_MANY_REDIRECTS ",  // the trailing blanks here and below are described
    "UNKNOWN_OPTION",
    "TELNET_OPTION_SYNTAX ",
    "OBSOLETE",
    "SSL_PEER_CERTIFICATE",
    "GOT_NOTHING",
    "SSL_ENGINE_NOTFOUND",
    "SSL_ENGINE_SETFAILED",
    "SEND_ERROR",
    "RECV_ERROR",
    "SHARE_IN_USE",
    "SSL_CERTPROBLEM",
    "SSL_CIPHER",
    "SSL_CACERT",
    "BAD_CONTENT_ENCODING",
    "LDAP_INVALID_URL",
    "FILESIZE_EXCEEDED",
    "USE_SSL_FAILED",
    "SEND_FAIL_REWIND",
    "SSL_ENGINE_INITFAILED",
    "LOGIN_DENIED",
    "TFTP_NOTFOUND",
    "TFTP_PERM",
    "TFTP_DISKFULL",
    "TFTP_ILLEGAL",
    "TFTP_UNKNOWNID",
    "TFTP_EXISTS",
    "TFTP_NOSUCHUSER",
    "CONV_FAILED",
    "CONV_REQD",
    "SSL_CACERT_BADFILE",
    "REMOTE_FILE_NOT_FOUND",
    "SSH",
    "SSL_SHUTDOWN_FAILED",
    "AGAIN",
    "SSL_CRL_BADFILE",
    "SSL_ISSUER_ERROR",
    "FTP_PRET_FAILED",
    "RTSP_CSEQ_ERROR",
    "RTSP_SESSION_ERROR",
    "FTP_BAD_FILE_LIST",
    "CHUNK_FAILED",
    "NO_CONNECTION_AVAILABLE",
    "SSL_PINNEDPUBKEYNOTMATCH",
    "SSL_INVALIDCERTSTATUS",
    "HTTP2_STREAM",
    nullptr,
};
static_assert(std::size(CurlErrorNames) == 94, "names of result codes 0 to 92 and the closing entry");
static_assert(CURLE_HTTP2_STREAM == 92 && CURLE_TOO_MANY_REDIRECTS == 47 && CURLE_TELNET_OPTION_SYNTAX == 49);

namespace {

constexpr size_t kVariableNameSize = LARIAT_ERROR_PREFIX_SIZE + 16;

// Sets the error variable prefix + suffix to value.
void SetErrorVariable(GlobalData *gd, const char *suffix, const char *value) noexcept {
  // The prefix (NUL-ended within its field) and a suffix of this file's fit the name.
  char name[kVariableNameSize];
  const char *prefix = PackageData(gd)->error_prefix;
  const size_t prefix_length = strnlen(prefix, LARIAT_ERROR_PREFIX_SIZE - 1);
  const size_t suffix_length = strnlen(suffix, sizeof name - 1 - prefix_length);
  std::memcpy(name, prefix, prefix_length);
  std::memcpy(name + prefix_length, suffix, suffix_length);
  const size_t length = prefix_length + suffix_length;
  name[length] = '\0';
  SetRexxVariable(gd, name, length, value, std::strlen(value));
}

void SetErrorCode(GlobalData *gd, const char *suffix, int code) noexcept {
  char text[16];
  FormatBounded(text, sizeof text, "%d", code);
  SetErrorVariable(gd, suffix, text);
}

}  // namespace

namespace {

int StoreIntError(GlobalData *gd, const char *file, int line, int number, const char *text) noexcept {
  RxTraceInternal(gd, "SetIntError", "%s,%d,%d,%s", file, line, number, text);
  CurlPackageData *data = PackageData(gd);
  data->internal_error = -number;
  char message[LARIAT_ERROR_MESSAGE_SIZE];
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
  return StoreIntError(gd, file, line, row.number, row.text.data());
}

int SetNamedIntError(GlobalData *gd, const char *file, int line, Error error, std::string_view name) noexcept {
  const ErrorRow &row = RowOf(error);
  char composed[LARIAT_ERROR_MESSAGE_SIZE];
  const int shown = static_cast<int>(name.size() < sizeof composed ? name.size() : sizeof composed);
  FormatBounded(composed, sizeof composed, "%.*s%.*s%.*s", static_cast<int>(row.text.size()), row.text.data(),
                static_cast<int>(row.separator.size()), row.separator.data(), shown, name.data() ? name.data() : "");
  return StoreIntError(gd, file, line, row.number, composed);
}

int SetNulValueError(GlobalData *gd, const char *file, int line, std::string_view name) noexcept {
  char named[LARIAT_ERROR_MESSAGE_SIZE];
  FormatBounded(named, sizeof named, "%.*s (a NUL byte in its value)", static_cast<int>(name.size()), name.data());
  return SetNamedIntError(gd, file, line, Error::InvalidOption, named);
}

int ClearIntError(GlobalData *gd) noexcept {
  RxTraceInternal(gd, "ClearIntError", nullptr);
  CurlPackageData *data = PackageData(gd);
  data->internal_error = 0;
  SetErrorVariable(gd, "INTERRM", "");
  SetErrorVariable(gd, "INTCODE", "0");
  return data->internal_error;
}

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
  ReportNamedCurlFailure(gd, file, line, code, CurlErrorName(code));
}

void ReportNamedCurlFailure(GlobalData *gd, const char *file, int line, int code, const char *name) noexcept {
  SetIntError(gd, file, line, Error::CurlError);
  SetCURLError(gd, code, name);
}

const char *CurlErrorName(int code) noexcept {
  constexpr int kNamed = static_cast<int>(std::size(CurlErrorNames)) - 1;
  return code >= 0 && code < kNamed ? CurlErrorNames[code] : curl_easy_strerror(static_cast<CURLcode>(code));
}
