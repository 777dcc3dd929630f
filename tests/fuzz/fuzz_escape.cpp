// CurlEscape and CurlUnescape, called as the interpreter calls them, on any text: they
// undo each other and give exactly libcurl's texts.
#include "functions.h"
#include "fuzz_support.h"

#include <curl/curl.h>

#include <string>

namespace {

using Handler = APIRET(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING);

// Calls a handler with a fresh 256-byte result buffer; returns the result's bytes.
std::string Call(Handler *handler, PCSZ name, ULONG argc, PRXSTRING argv) {
  char buffer[RXFRAME_AUTOBUFLEN];
  RXSTRING result{sizeof buffer, buffer};
  if (handler(name, argc, argv, "SESSION", &result) != 0) fuzz::Fail("a handler refused a valid call");
  std::string text(result.strptr ? result.strptr : "", result.strptr ? result.strlength : 0);
  if (result.strptr != buffer) RexxFreeMemory(result.strptr);
  return text;
}

// A transfer handle of this thread, as CurlInit returns it.
RXSTRING &Handle() {
  static std::string text = Call(CurlInit, "CURLINIT", 0, nullptr);
  static RXSTRING handle{text.size(), text.data()};
  return handle;
}

bool Unreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

std::string LibcurlEscape(const std::string &text) {
  char *escaped = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
  if (!escaped) fuzz::Fail("curl_easy_escape failed");
  std::string copy(escaped);
  curl_free(escaped);
  return copy;
}

// libcurl's decoding, up to the first zero byte as CurlUnescape returns it.
std::string LibcurlUnescape(const std::string &text) {
  int length = 0;
  char *decoded = curl_easy_unescape(nullptr, text.data(), static_cast<int>(text.size()), &length);
  if (!decoded) fuzz::Fail("curl_easy_unescape failed");
  std::string copy(decoded);
  curl_free(decoded);
  return copy;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::Record();
  fuzz::Bytes input(data, size);
  RXSTRING args[2] = {Handle(), input.Argument()};
  const std::string escaped = Call(CurlEscape, "CURLESCAPE", 2, args);
  for (char c : escaped)
    if (!Unreserved(c) && c != '%') fuzz::Fail("CurlEscape left a reserved character");

  // The decoded text is returned as a terminated string: it ends at the first zero byte.
  args[1] = {escaped.size(), const_cast<char *>(escaped.c_str())};
  const std::string decoded = Call(CurlUnescape, "CURLUNESCAPE", 2, args);
  const std::string original(input.data() ? input.data() : "", input.size());
  if (decoded != original.substr(0, original.find('\0'))) fuzz::Fail("CurlUnescape did not undo CurlEscape");

  if (escaped != LibcurlEscape(original)) fuzz::Fail("CurlEscape differs from curl_easy_escape");

  args[1] = input.Argument();
  if (Call(CurlUnescape, "CURLUNESCAPE", 2, args) != LibcurlUnescape(original))
    fuzz::Fail("CurlUnescape differs from curl_easy_unescape");
  return 0;
}
