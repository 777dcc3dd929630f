// CurlEscape and CurlUnescape give exactly libcurl's texts.
#include "functions.h"
#include "rexx_fixture.h"

#include <curl/curl.h>

#include <random>
#include <string>

namespace {

// Calls the function as the interpreter would, with an empty first argument and the text second,
// and a result buffer of 256 bytes already in place.
std::string Call(decltype(&CurlEscape) function, const std::string &text) {
  char buffer[256];
  RXSTRING result{sizeof buffer, buffer};
  RXSTRING argv[2] = {{0, const_cast<char *>("")}, {text.size(), const_cast<char *>(text.data())}};
  EXPECT_EQ(function("CURLESCAPE", 2, argv, "SESSION", &result), 0u);
  std::string returned(result.strptr, result.strlength);
  // For a result too long for the buffer the function puts its own memory in strptr, and the
  // caller must free it. Up to 399 random bytes can escape to 1197 characters, so both ways occur.
  if (result.strptr != buffer) RexxFreeMemory(result.strptr);
  return returned;
}

std::string LibcurlEscape(const std::string &text) {
  // A length of 0 makes libcurl measure the text itself; std::string's closing zero then gives an
  // empty result, which the random rounds need.
  char *escaped = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
  std::string copy(escaped);
  curl_free(escaped);
  return copy;
}

// libcurl's decoding, cut at the first zero byte as the package returns it.
std::string LibcurlUnescape(const std::string &text) {
  int length = 0;
  char *unescaped = curl_easy_unescape(nullptr, text.data(), static_cast<int>(text.size()), &length);
  std::string copy(unescaped);
  curl_free(unescaped);
  return copy;
}

TEST(Escaping, SameTextsAsLibcurl) {
  CreateGlobalData(lariat_test::TestPackage());
  for (int byte = 0; byte < 256; ++byte) {
    const std::string one(1, static_cast<char>(byte));
    EXPECT_EQ(Call(CurlEscape, one), LibcurlEscape(one)) << byte;
    // The escaped form is decoded, so each byte value passes through the decoder; byte 0 comes as
    // %00 and gives an empty text on both sides.
    EXPECT_EQ(Call(CurlUnescape, LibcurlEscape(one)), LibcurlUnescape(LibcurlEscape(one))) << byte;
  }
  // The fixed seed repeats the same texts on each run, so a failure can be reproduced.
  std::mt19937 random(7);
  // Three percent signs among hex digits and letters such as g and x make complete, broken and
  // cut-off escapes frequent. Odd rounds use arbitrary bytes instead.
  const std::string alphabet = "%%%0123456789abcdefABCDEFgxz -_.~+\r\n";
  for (int round = 0; round < 2000; ++round) {
    std::string text(random() % 400, '\0');
    for (char &c : text) c = round % 2 ? static_cast<char>(random()) : alphabet[random() % alphabet.size()];
    EXPECT_EQ(Call(CurlEscape, text), LibcurlEscape(text));
    EXPECT_EQ(Call(CurlUnescape, text), LibcurlUnescape(text));
  }
}

}  // namespace
