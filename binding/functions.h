// The package's external functions as the interpreter calls them, made from the rows of
// functions.def, and the prologue every one of them starts with.
#pragma once

#include "rxframe.h"

#include <cstddef>
#include <string_view>

// Exported, so that a program can also add any of them by name from the library.
#define LARIAT_FUNCTION(name)                                                                                  \
  extern "C" RXFRAME_API APIRET APIENTRY name([[maybe_unused]] PCSZ function_name, ULONG argc, PRXSTRING argv, \
                                              [[maybe_unused]] PCSZ queue_name, PRXSTRING result) noexcept

#define LARIAT_FUNCTION_ROW(name, minimum, maximum) LARIAT_FUNCTION(name);
#include "functions.def"
#undef LARIAT_FUNCTION_ROW

// A function by its row.
enum class Function : size_t {
#define LARIAT_FUNCTION_ROW(name, minimum, maximum) name,
#include "functions.def"
#undef LARIAT_FUNCTION_ROW
};

struct FunctionRow {
  std::string_view name;
  int minimum;
  int maximum;  // 0: no maximum
};

inline constexpr FunctionRow kFunctionRows[] = {
#define LARIAT_FUNCTION_ROW(name, minimum, maximum) {#name, minimum, maximum},
#include "functions.def"
#undef LARIAT_FUNCTION_ROW
};

constexpr const FunctionRow &RowOf(Function function) noexcept { return kFunctionRows[static_cast<size_t>(function)]; }

// The function table handed to the interpreter, closed by its empty row.
extern const RexxFunctionEntry LariatFunctions[];

enum class ErrorClearing { Pending, Always, Never };

// The start of a binding function: enter it, clear errors, check the argument count
// against the function's row. Null means the count was wrong (the function returns 1 to
// the interpreter).
GlobalData *BeginCurlFunction(Function function, ULONG argc, PRXSTRING argv,
                              ErrorClearing clearing = ErrorClearing::Pending) noexcept;
