/*
 * Keeps a pointer to libcurl's version record for the whole process and copies the record's fields
 * into REXX variables named by the current constant prefix. A record must be stored before
 * anything can be published; until then publishing returns without setting a variable. Texts and
 * numbers alike end in one function that joins prefix and name. CurlVariable publishes the set
 * again when it handles CONSTANTPREFIX, because the names depend on the prefix.
 */
#include "versioninfo.h"

#include "bounded.h"
#include "errors.h"

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <iterator>
#include <string>

namespace {

// The release store and acquire load below pair up, so a thread that sees the pointer also sees
// the record behind it. Only the pointer is kept, not a copy.
std::atomic<const curl_version_info_data *> version_info{nullptr};

struct FeatureVariable {
  const char *name;
  int bit;
};

constexpr FeatureVariable kFeatures[] = {
    {"SUPPORTS_IPV6", CURL_VERSION_IPV6},
    {"SUPPORTS_KERBEROS4", CURL_VERSION_KERBEROS4},
    {"SUPPORTS_SSL", CURL_VERSION_SSL},
    {"SUPPORTS_LIBZ", CURL_VERSION_LIBZ},
    {"SUPPORTS_NTLM", CURL_VERSION_NTLM},
    {"SUPPORTS_GSSNEGOTIATE", CURL_VERSION_GSSNEGOTIATE},
    {"SUPPORTS_DEBUG", CURL_VERSION_DEBUG},
    {"SUPPORTS_CURLDEBUG", CURL_VERSION_CURLDEBUG},
    {"SUPPORTS_ASYNCHDNS", CURL_VERSION_ASYNCHDNS},
    {"SUPPORTS_SPNEGO", CURL_VERSION_SPNEGO},
    {"SUPPORTS_LARGEFILE", CURL_VERSION_LARGEFILE},
    {"SUPPORTS_IDN", CURL_VERSION_IDN},
    {"SUPPORTS_SSPI", CURL_VERSION_SSPI},
    {"SUPPORTS_CONV", CURL_VERSION_CONV},
    {"SUPPORTS_TLSAUTH_SRP", CURL_VERSION_TLSAUTH_SRP},
    {"SUPPORTS_NTLM_WB", CURL_VERSION_NTLM_WB},
};
// A row added or removed stops the build until this count is changed too.
static_assert(std::size(kFeatures) == 16);

// Sets the constant prefix followed by the formatted name to value.
void SetVersionVariable(GlobalData *gd, const char *value, size_t value_length, const char *format, ...) noexcept
    __attribute__((format(printf, 4, 5)));

// A formatted suffix longer than 63 characters is cut by vsnprintf.
void SetVersionVariable(GlobalData *gd, const char *value, size_t value_length, const char *format, ...) noexcept {
  char suffix[64];
  va_list args;
  va_start(args, format);
  std::vsnprintf(suffix, sizeof suffix, format, args);
  va_end(args);
  char name[RXFRAME_PREFIX_SIZE + sizeof suffix];
  size_t length = FormatBounded(name, sizeof name, "%s%s", RxGetConstantPrefix(gd), suffix);
  SetRexxVariable(gd, name, length, value, value_length);
}

// libcurl leaves a field null when the library it describes is not built in; such a variable is
// set to the empty text, since strlen cannot take null.
void SetText(GlobalData *gd, const char *name, const char *text) noexcept {
  text = text ? text : "";
  SetVersionVariable(gd, text, std::strlen(text), "%s", name);
}

void SetNumber(GlobalData *gd, const char *name, long number) noexcept {
  char text[32];
  SetVersionVariable(gd, text, FormatBounded(text, sizeof text, "%ld", number), "%s", name);
}

}  // namespace

const curl_version_info_data *LariatVersionInfo() noexcept { return version_info.load(std::memory_order_acquire); }

void LariatRememberVersionInfo(const curl_version_info_data *info) noexcept {
  version_info.store(info, std::memory_order_release);
}

void LariatSetVersionInfoConstants(GlobalData *gd) noexcept {
  RxTraceInternal(gd, "LariatSetVersionInfoConstants", nullptr);
  const curl_version_info_data *info = LariatVersionInfo();
  if (!info) return;
  SetText(gd, "VERSION", info->version);
  SetNumber(gd, "VERSION_NUM", static_cast<long>(info->version_num));
  SetText(gd, "HOST", info->host);
  SetText(gd, "SSL_VERSION", info->ssl_version);
  SetText(gd, "LIBZ_VERSION", info->libz_version);
  SetText(gd, "ARES", info->ares);
  SetNumber(gd, "ARES_NUM", info->ares_num);
  SetText(gd, "LIBIDN", info->libidn);
  SetText(gd, "LIBSSH_VERSION", info->libssh_version);
  SetNumber(gd, "ICONV_VER_NUM", info->iconv_ver_num);
  // A feature that is absent is still published, as "0", so its variable is set either way.
  for (const FeatureVariable &feature : kFeatures)
    SetText(gd, feature.name, (info->features & feature.bit) ? "1" : "0");

  std::string joined;
  int count = 0;
  try {
    // The list ends with a null pointer. For "dict" and "file" it sets PROTOCOLS.1 and
    // PROTOCOLS.2, then PROTOCOLS.0 to 2 and PROTOCOLS to "dict file ", with a space after the
    // last name too.
    for (const char *const *protocol = info->protocols; protocol && *protocol; ++protocol) {
      ++count;
      SetVersionVariable(gd, *protocol, std::strlen(*protocol), "PROTOCOLS.%d", count);
      joined.append(*protocol).push_back(' ');
    }
  } catch (const std::bad_alloc &) {
    LARIAT_RAISE(gd, Error::NoMemory);
    return;
  }
  SetNumber(gd, "PROTOCOLS.0", count);
  SetVersionVariable(gd, joined.data(), joined.size(), "PROTOCOLS");
}
