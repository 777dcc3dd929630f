// The function table and the prologue of every function, from the rows of functions.def.
#include "functions.h"

#include "errors.h"
#include "runner.h"
#include "state.h"

#include <iterator>

namespace {

// A function's name in upper case, as the interpreter registers it, made while compiling.
template <size_t N>
struct UpperName {
  char text[N];
  consteval explicit UpperName(const char (&name)[N]) : text() {
    for (size_t i = 0; i < N; ++i)
      text[i] = name[i] >= 'a' && name[i] <= 'z' ? static_cast<char>(name[i] - 'a' + 'A') : name[i];
  }
};

#define LARIAT_FUNCTION_ROW(name, minimum, maximum) constexpr UpperName kUpper##name(#name);
#include "functions.def"
#undef LARIAT_FUNCTION_ROW

// The table's flag word is read by nothing; it is 1 in every row but the loader's.
constexpr int Flag(std::string_view name) noexcept { return name == "CurlLoadFuncs" ? 0 : 1; }

}  // namespace

const RexxFunctionEntry LariatFunctions[] = {
#define LARIAT_FUNCTION_ROW(name, minimum, maximum) {kUpper##name.text, name, #name, Flag(#name), 0, 0, 0},
#include "functions.def"
#undef LARIAT_FUNCTION_ROW
    {nullptr, nullptr, nullptr, 0, 0, 0, 0},
};
static_assert(std::size(LariatFunctions) == std::size(kFunctionRows) + 1, "one entry per row and the closing one");

GlobalData *BeginCurlFunction(Function function, ULONG argc, PRXSTRING argv, ErrorClearing clearing) noexcept {
  const FunctionRow &row = RowOf(function);
  GlobalData *gd = EnterRxFunction(GetGlobalData(), row.name.data(), argc, argv);
  if (!gd) return nullptr;
  NoticeUnwinds(gd);
  CurlPackageData *data = PackageData(gd);
  if (clearing == ErrorClearing::Always || (clearing == ErrorClearing::Pending && data->curl_error)) ClearCURLError(gd);
  if (clearing == ErrorClearing::Always || (clearing == ErrorClearing::Pending && data->internal_error))
    ClearIntError(gd);
  return RxCheckArgumentCount(gd, row.name.data(), static_cast<int>(argc), row.minimum, row.maximum) ? nullptr : gd;
}
