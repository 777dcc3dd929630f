// The four error variables under the thread's error prefix, the internal errors of
// errors.def, and the names of libcurl's result codes.
#pragma once

#include "rxframe.h"

#include <cstddef>
#include <string_view>

enum class Error {
#define LARIAT_ERROR_ROW(name, number, text, separator) name,
#include "errors.def"
#undef LARIAT_ERROR_ROW
};

struct ErrorRow {
  int number;
  std::string_view text;
  std::string_view separator;  // between the text and a name
};

inline constexpr ErrorRow kErrorRows[] = {
#define LARIAT_ERROR_ROW(name, number, text, separator) {number, text, separator},
#include "errors.def"
#undef LARIAT_ERROR_ROW
};

constexpr const ErrorRow &RowOf(Error error) noexcept { return kErrorRows[static_cast<size_t>(error)]; }

// Size of the buffer in which an internal error message is composed.
inline constexpr size_t LARIAT_ERROR_MESSAGE_SIZE = 350;

// Records an internal error raised at file:line (text, or text, separator and name when a
// name is given); returns the stored (negated) number.
int SetIntError(GlobalData *gd, const char *file, int line, Error error) noexcept;
int SetNamedIntError(GlobalData *gd, const char *file, int line, Error error, std::string_view name) noexcept;
int ClearIntError(GlobalData *gd) noexcept;
void SetCURLError(GlobalData *gd, int code, const char *text) noexcept;
void ClearCURLError(GlobalData *gd) noexcept;

#define LARIAT_RAISE(gd, error) SetIntError((gd), __FILE_NAME__, __LINE__, (error))
#define LARIAT_RAISE_NAMED(gd, error, name) SetNamedIntError((gd), __FILE_NAME__, __LINE__, (error), (name))

// A text value with a NUL byte, refused where it would reach a C interface cut short:
// internal error 3 naming the option or function whose value it was.
int SetNulValueError(GlobalData *gd, const char *file, int line, std::string_view name) noexcept;
#define LARIAT_RAISE_NUL(gd, name) SetNulValueError((gd), __FILE_NAME__, __LINE__, (name))

// A failed libcurl call: internal error 1, then the libcurl pair with the code's name.
void ReportCurlFailure(GlobalData *gd, const char *file, int line, int code) noexcept;
#define LARIAT_CURL_ERROR(gd, code) ReportCurlFailure((gd), __FILE_NAME__, __LINE__, (code))
// The same for an answer of libcurl's multi or share interface, with its name.
void ReportNamedCurlFailure(GlobalData *gd, const char *file, int line, int code, const char *name) noexcept;
#define LARIAT_CURL_ANSWER(gd, code, name) ReportNamedCurlFailure((gd), __FILE_NAME__, __LINE__, (code), (name))

// The name of one of libcurl's result codes 0 to 92, or libcurl's own text for a code past the table.
const char *CurlErrorName(int code) noexcept;
