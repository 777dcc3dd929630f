// URL encoding and decoding with libcurl's rules.
#include "errors.h"
#include "functions.h"
#include "handles.h"
#include "platform.h"

#include <curl/curl.h>

#include <cstring>

namespace {

using Converter = char *(*)(CURL *handle, const char *text, int length, size_t *converted_length);

char *Escape(CURL *handle, const char *text, int length, size_t *converted_length) {
  char *escaped = curl_easy_escape(handle, text, length);
  // Escaped text holds no zero byte, so strlen finds its full length. On failure the length is
  // left as the caller set it.
  if (escaped) *converted_length = std::strlen(escaped);
  return escaped;
}

char *Unescape(CURL *handle, const char *text, int length, size_t *converted_length) {
  int decoded = 0;
  // Decoding can produce zero bytes (%00), so the length comes from libcurl and not from strlen.
  char *unescaped = curl_easy_unescape(handle, text, length, &decoded);
  *converted_length = static_cast<size_t>(decoded);
  return unescaped;
}

int Convert(const char *name, Converter convert, ULONG argc, PRXSTRING argv, PRXSTRING result) noexcept {
  GlobalData *gd = BeginCurlFunction(name, argc, argv, 2, 2);
  if (!gd) return 1;
  std::optional<void *> handle = HandleArgument(gd, argv[0], HandleKind::Easy);
  if (!handle) return RxReturnNumber(gd, result, INTERR_INVALID_HANDLE);
  const RXSTRING &text = argv[1];
  // libcurl takes the length as an int.
  if (text.strlength > static_cast<ULONG>(INT32_MAX)) {
    LARIAT_INT_ERROR(gd, INTERR_NO_MEMORY, INTERR_NO_MEMORY_STRING);
    return RxReturnString(gd, result, "");
  }
  size_t length = 0;
  // libcurl takes length 0 to mean "measure the text", so a null pointer is replaced by an empty
  // string it can measure.
  char *converted = convert(static_cast<CURL *>(*handle), text.strptr ? text.strptr : "",
                            static_cast<int>(text.strlength), &length);
  // The result must lie in the interpreter's memory, so libcurl's text is copied and then released
  // with curl_free. "a b" becomes "a%20b": length 5, block 6 with the NUL.
  char *block = converted ? static_cast<char *>(platform::AllocInterpreterBlock(length + 1)) : nullptr;
  // Reached by a failed conversion as well as a failed allocation; curl_free accepts the null of
  // the first case.
  if (!block) {
    curl_free(converted);
    LARIAT_INT_ERROR(gd, INTERR_NO_MEMORY, INTERR_NO_MEMORY_STRING);
    return RxReturnString(gd, result, "");
  }
  std::memcpy(block, converted, length);
  block[length] = '\0';
  curl_free(converted);
  // Returned as a terminated string: a decoded text ends at its first zero byte.
  return RxReturnStringAndFree(gd, result, block, 1);
}

}  // namespace

LARIAT_FUNCTION(CurlEscape) { return Convert("CurlEscape", Escape, argc, argv, result); }

// A plus sign stays a plus sign; only percent sequences are decoded.
LARIAT_FUNCTION(CurlUnescape) { return Convert("CurlUnescape", Unescape, argc, argv, result); }
