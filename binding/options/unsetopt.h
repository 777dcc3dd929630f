// CurlUnsetopt: an option back to libcurl's default, by the described name or libcurl's.
#pragma once

#include "setopt.h"

#include <curl/curl.h>

#include <iterator>

class Transfer;

struct NumberDefault {
  CURLoption option;
  long value;
};

// libcurl's options of a number whose documented default is not 0, with that default;
// every other option of a number is 0 by default.
inline constexpr NumberDefault kNumberDefaults[] = {
    {CURLOPT_ACCEPTTIMEOUT_MS, 60000},
    {CURLOPT_ALTSVC_CTRL, CURLALTSVC_H1 | CURLALTSVC_H2 | CURLALTSVC_H3},
    {CURLOPT_BUFFERSIZE, CURL_MAX_WRITE_SIZE},
    {CURLOPT_CA_CACHE_TIMEOUT, 86400},
    {CURLOPT_DNS_CACHE_TIMEOUT, 60},
    {CURLOPT_DOH_SSL_VERIFYHOST, 2},
    {CURLOPT_DOH_SSL_VERIFYPEER, 1},
    {CURLOPT_EXPECT_100_TIMEOUT_MS, 1000},
    {CURLOPT_FTP_FILEMETHOD, CURLFTPMETHOD_MULTICWD},
    {CURLOPT_FTP_SKIP_PASV_IP, 1},
    {CURLOPT_FTP_USE_EPRT, 1},
    {CURLOPT_FTP_USE_EPSV, 1},
    {CURLOPT_HAPPY_EYEBALLS_TIMEOUT_MS, CURL_HET_DEFAULT},
    {CURLOPT_HEADEROPT, CURLHEADER_SEPARATE},
    {CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC)},
    {CURLOPT_HTTP_CONTENT_DECODING, 1},
    {CURLOPT_HTTP_TRANSFER_DECODING, 1},
    {CURLOPT_INFILESIZE, -1},
    {CURLOPT_INFILESIZE_LARGE, -1},
    {CURLOPT_LOCALPORTRANGE, 1},
    {CURLOPT_MAXAGE_CONN, 118},
    {CURLOPT_MAXCONNECTS, 5},
    {CURLOPT_MAXREDIRS, -1},
    {CURLOPT_NEW_DIRECTORY_PERMS, 0755},
    {CURLOPT_NEW_FILE_PERMS, 0644},
    {CURLOPT_NOPROGRESS, 1},
    {CURLOPT_POSTFIELDSIZE, -1},
    {CURLOPT_POSTFIELDSIZE_LARGE, -1},
    {CURLOPT_PROTOCOLS, CURLPROTO_ALL},
    {CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC)},
    {CURLOPT_PROXY_SSL_VERIFYHOST, 2},
    {CURLOPT_PROXY_SSL_VERIFYPEER, 1},
    {CURLOPT_REDIR_PROTOCOLS, CURLPROTO_HTTP | CURLPROTO_HTTPS | CURLPROTO_FTP | CURLPROTO_FTPS},
    {CURLOPT_RTSP_REQUEST, CURL_RTSPREQ_OPTIONS},
    {CURLOPT_SOCKS5_AUTH, static_cast<long>(CURLAUTH_BASIC | CURLAUTH_GSSAPI)},
    {CURLOPT_SSH_AUTH_TYPES, CURLSSH_AUTH_DEFAULT},
    {CURLOPT_SSL_ENABLE_ALPN, 1},
    {CURLOPT_SSL_SESSIONID_CACHE, 1},
    {CURLOPT_SSL_VERIFYHOST, 2},
    {CURLOPT_SSL_VERIFYPEER, 1},
    {CURLOPT_STREAM_WEIGHT, 16},
    {CURLOPT_TCP_KEEPIDLE, 60},
    {CURLOPT_TCP_KEEPINTVL, 60},
    {CURLOPT_TCP_NODELAY, 1},
    {CURLOPT_TFTP_BLKSIZE, 512},
    {CURLOPT_UPKEEP_INTERVAL_MS, CURL_UPKEEP_INTERVAL_DEFAULT},
    {CURLOPT_UPLOAD_BUFFERSIZE, 65536},
};
static_assert(std::size(kNumberDefaults) == 47);

// Takes the option named by option back to its default on the transfer, and lets go of
// what the transfer kept for it.
Outcome UnsetOneOption(GlobalData *gd, Transfer &transfer, const RXSTRING &option) noexcept;

// The ways back to libcurl's default, one for each kind of option_kinds.h.
UnsetterFunction UnsetTextOption, UnsetListOption, UnsetBlobOption, UnsetOutputOption, UnsetUploadOption,
    UnsetErrFileOption, UnsetFieldsOption, UnsetFormOption, UnsetBodySizeOption, UnsetRoutineOption,
    UnsetUnsettableOption, UnsetNumberOption;
