// Arguments that end at their length, with no NUL byte after them (an interpreter need
// not terminate them): every function reads them by their length. Each argument lies in
// a buffer of exactly its length, so that a read past it shows under the sanitizers.
#include "functions.h"
#include "rexx_fixture.h"
#include "state.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using lariat_test::RunRexx;

namespace {

// The arguments of one call, each copied into a buffer of its own exact length.
class Arguments {
 public:
  Arguments(std::initializer_list<std::string_view> texts) {
    for (std::string_view text : texts) {
      buffers_.push_back(std::make_unique<char[]>(text.size()));
      std::copy(text.begin(), text.end(), buffers_.back().get());
      argv_.push_back({text.size(), buffers_.back().get()});
    }
  }
  ULONG argc() const { return static_cast<ULONG>(argv_.size()); }
  PRXSTRING argv() { return argv_.data(); }

 private:
  std::vector<std::unique_ptr<char[]>> buffers_;
  std::vector<RXSTRING> argv_;
};

using PackageFunction = APIRET(APIENTRY *)(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING) noexcept;

// Calls a function with the arguments; its result as text, or "FAILED" when it failed
// as a call.
std::string Call(PackageFunction function, Arguments arguments) {
  char buffer[256];
  RXSTRING result{sizeof buffer, buffer};
  if (function("F", arguments.argc(), arguments.argv(), nullptr, &result) != 0) return "FAILED";
  std::string text(result.strptr, result.strlength);
  if (result.strptr != buffer) GetGlobalData()->release(GetGlobalData(), result.strptr);
  return text;
}

TEST(UnterminatedArguments, AreReadByTheirLength) {
  const std::string seen = RunRexx("call probe; return (fns.0 > 0) jar.0 curlerror.intcode", [](GlobalData *gd) {
    std::strcpy(PackageData(gd)->error_prefix, "CURLERROR.");
    const std::string h = Call(CurlInit, {});
    EXPECT_EQ(Call(CurlQueryFunction, {"fns.", "A"}), "0");
    Call(CurlGetinfo, {h, "COOKIELIST", "jar."});
    EXPECT_EQ(PackageData(gd)->internal_error, 0);
    const std::string m = Call(CurlMimeInit, {h});
    const std::string p = Call(CurlMimeAddpart, {m});
    for (PackageFunction text : {CurlMimeName, CurlMimeType, CurlMimeFilename, CurlMimeEncoder}) {
      Call(text, {p, text == CurlMimeEncoder ? "base64" : "text/plain"});
      EXPECT_EQ(PackageData(gd)->internal_error, 0);
    }
    Call(CurlFormAdd, {h, "COPYCONTENTS", "name", "text/plain", "value"});
    EXPECT_EQ(PackageData(gd)->internal_error, 0);
    Call(CurlSetopt, {h, "HTTPPOSTFORM", ""});
    EXPECT_EQ(PackageData(gd)->internal_error, 0);
    Call(CurlFormFree, {h});
    Call(CurlCleanup, {h});
  });
  EXPECT_EQ(seen, "1 0 0");
}

}  // namespace
