// CurlUrlGet and CurlUrlResolve, called as the interpreter calls them, on any URL,
// reference and flags: a whole URL comes back exactly when no error is raised, and a part
// libcurl cannot give is the empty text.
#include "functions.h"
#include "fuzz_support.h"
#include "state.h"

#include <string>
#include <string_view>

namespace {

using Handler = APIRET(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING);

constexpr const char *kFlagWords[] = {"DEFAULT_PORT", "NO_DEFAULT_PORT", "DEFAULT_SCHEME", "NON_SUPPORT_SCHEME",
                                      "PATH_AS_IS",   "DISALLOW_USER",   "URLDECODE",      "URLENCODE",
                                      "GUESS_SCHEME", "NO_AUTHORITY",    "ALLOW_SPACE",    "PUNYCODE"};
constexpr const char *kParts[] = {"SCHEME", "USER", "PASSWORD", "OPTIONS",  "HOST", "ZONEID",
                                  "PORT",   "PATH", "QUERY",    "FRAGMENT", "URL"};

RXSTRING Text(const std::string &text) { return {text.size(), const_cast<char *>(text.data())}; }

// The result of one call and whether it raised an internal error.
std::pair<std::string, bool> Call(Handler *handler, PCSZ name, ULONG argc, PRXSTRING argv) {
  char buffer[RXFRAME_AUTOBUFLEN];
  RXSTRING result{sizeof buffer, buffer};
  if (handler(name, argc, argv, "SESSION", &result) != 0) fuzz::Fail("a handler refused a valid call");
  std::string text(result.strptr ? result.strptr : "", result.strptr ? result.strlength : 0);
  if (result.strptr != buffer) RexxFreeMemory(result.strptr);
  return {text, PackageData(fuzz::Record())->internal_error != 0};
}

void CheckWhole(const std::pair<std::string, bool> &answer, const char *what) {
  if (answer.first.empty() != answer.second) fuzz::Fail(what);
}

}  // namespace

// The input: two bytes choosing flags, then the URL, a line end and the reference.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::Record();
  if (size < 2) return 0;
  const unsigned chosen = data[0] | (data[1] << 8);
  std::string flags;
  for (size_t i = 0; i < std::size(kFlagWords); ++i)
    if (chosen & (1u << i)) flags.append(flags.empty() ? "" : " ").append(kFlagWords[i]);
  const std::string_view rest(reinterpret_cast<const char *>(data + 2), size - 2);
  const size_t end = rest.find('\n');
  const std::string url(rest.substr(0, end));
  const std::string reference(end == std::string_view::npos ? std::string_view() : rest.substr(end + 1));

  for (const char *part : kParts) {
    const std::string name(part);
    RXSTRING args[3] = {Text(url), Text(name), Text(flags)};
    const auto answer = Call(CurlUrlGet, "CURLURLGET", 3, args);
    if (name == "URL")
      CheckWhole(answer, "CurlUrlGet of the URL gave a text and an error, or neither");
    else if (answer.second && !answer.first.empty())
      fuzz::Fail("CurlUrlGet gave a part and an error");
  }
  RXSTRING args[3] = {Text(url), Text(reference), Text(flags)};
  CheckWhole(Call(CurlUrlResolve, "CURLURLRESOLVE", 3, args), "CurlUrlResolve gave a text and an error, or neither");
  return 0;
}
