// CurlJsonParse, called as the interpreter calls it, on any bytes: a text with a NUL byte
// or bytes that are not UTF-8 is refused, and an accepted one is written as a text that
// parses again to the same text.
#include "functions.h"
#include "fuzz_support.h"
#include "json_document.h"

#include <cstring>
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

RXSTRING Argument(std::string &text) { return {text.size(), text.data()}; }

// The document's text, parsed again; its handle is freed.
std::string TextOf(std::string handle) {
  RXSTRING args[1] = {Argument(handle)};
  std::string text = Call(CurlJsonText, "CURLJSONTEXT", 1, args);
  Call(CurlJsonFree, "CURLJSONFREE", 1, args);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::Record();
  fuzz::Bytes input(data, size);
  RXSTRING args[1] = {input.Argument()};
  const std::string handle = Call(CurlJsonParse, "CURLJSONPARSE", 1, args);
  const std::string_view original(input.data() ? input.data() : "", input.size());
  if (handle.empty()) return 0;
  if (std::memchr(original.data(), '\0', original.size())) fuzz::Fail("a text with a NUL byte was accepted");
  if (InvalidUtf8At(original) != std::string_view::npos) fuzz::Fail("a text that is not UTF-8 was accepted");

  std::string text = TextOf(handle);
  RXSTRING again[1] = {Argument(text)};
  const std::string second = Call(CurlJsonParse, "CURLJSONPARSE", 1, again);
  if (second.empty()) fuzz::Fail("the text of a document was refused");
  if (TextOf(second) != text) fuzz::Fail("the text of a document parsed to another text");
  return 0;
}
