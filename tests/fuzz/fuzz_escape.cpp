// CurlEscape and CurlUnescape, called as the interpreter calls them, on any text; and
// libcurl's own escaping, which they rely on, round-tripped on the same bytes.
#include "functions.h"
#include "fuzz_support.h"

#include <curl/curl.h>

#include <string>

namespace {

using Handler = APIRET(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING);

// Calls a handler with a fresh 256-byte result buffer; returns the result's bytes.
std::string Call(Handler *handler, PCSZ name, ULONG argc, PRXSTRING argv) {
  char buffer[RXPACK_AUTOBUFLEN];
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

void CheckLibcurlRoundTrip(const char *text, int length) {
  char *escaped = curl_easy_escape(nullptr, text, length);
  if (!escaped) return;
  int decoded_length = -1;
  char *decoded = curl_easy_unescape(nullptr, escaped, 0, &decoded_length);
  if (decoded && (decoded_length != length || std::memcmp(decoded, text, static_cast<size_t>(length)) != 0))
    fuzz::Fail("curl_easy_unescape did not undo curl_easy_escape");
  curl_free(decoded);
  curl_free(escaped);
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

  args[1] = input.Argument();
  if (Call(CurlUnescape, "CURLUNESCAPE", 2, args).size() > input.size())
    fuzz::Fail("CurlUnescape made a text longer than its argument");

  CheckLibcurlRoundTrip(original.data(), static_cast<int>(original.size()));
  return 0;
}
