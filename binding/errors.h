// The four error variables under the thread's error prefix, and the names of libcurl's
// result codes.
#pragma once

#include "rxpack.h"

#include <cstddef>

// Internal error numbers and their texts.
enum InternalError {
  INTERR_CURL_ERROR = 1,
  INTERR_INVALID_NUMBER = 2,
  INTERR_INVALID_OPTION = 3,
  INTERR_NO_MEMORY = 4,
  INTERR_INVALID_HANDLE = 5,
  INTERR_INVALID_FILE = 6,
  INTERR_INVALID_BOOL = 7,
  INTERR_INVALID_STEM = 8,
  INTERR_INVALID_VARIABLE = 9,
  INTERR_STEM_OPTIONS = 10,
  INTERR_TOO_FEW_ARGS = 11,
  INTERR_MIME_FIELD = 12,
  INTERR_NAME_VALUE = 14,
};

inline constexpr const char *INTERR_CURL_ERROR_STRING = "Error from cURL";
inline constexpr const char *INTERR_INVALID_NUMBER_STRING = "Invalid Number";
inline constexpr const char *INTERR_INVALID_OPTION_STRING = "Invalid Option";
inline constexpr const char *INTERR_NO_MEMORY_STRING = "Out of memory";
inline constexpr const char *INTERR_INVALID_HANDLE_STRING = "Invalid cURL handle";
inline constexpr const char *INTERR_INVALID_FILE_STRING = "Invalid filename";
inline constexpr const char *INTERR_INVALID_BOOL_STRING = "Invalid boolean";
inline constexpr const char *INTERR_INVALID_STEM_STRING = "Expecting a stem as parameter";
inline constexpr const char *INTERR_INVALID_VARIABLE_STRING = "Invalid variable:";
inline constexpr const char *INTERR_TOO_FEW_ARGS_STRING = "Too few arguments supplied";
inline constexpr const char *INTERR_MIME_FIELD_STRING = "Field must be specified";
inline constexpr const char *INTERR_NAME_VALUE_STRING = "Stem values must be in form of name=value";

// Size of the buffer in which an internal error message is composed.
inline constexpr size_t LARIAT_ERROR_MESSAGE_SIZE = 350;

// Records an internal error raised at file:line; returns the stored (negated) number.
int SetIntError(GlobalData *gd, const char *file, int line, int number, const char *text) noexcept;
int ClearIntError(GlobalData *gd) noexcept;
void SetCURLError(GlobalData *gd, int code, const char *text) noexcept;
void ClearCURLError(GlobalData *gd) noexcept;

#define LARIAT_INT_ERROR(gd, number, text) SetIntError((gd), __FILE_NAME__, __LINE__, (number), (text))

// An internal error whose text is "<text>: <name>" (or "<text> <name>" for the variable
// error), cut to the message buffer.
int SetNamedIntError(GlobalData *gd, const char *file, int line, int number, const char *text,
                     const char *separator, const char *name, size_t name_length) noexcept;
#define LARIAT_INT_ERROR_NAMED(gd, number, text, separator, name, length) \
  SetNamedIntError((gd), __FILE_NAME__, __LINE__, (number), (text), (separator), (name), (length))

// A failed libcurl call: internal error 1, then the libcurl pair with the code's name.
void ReportCurlFailure(GlobalData *gd, const char *file, int line, int code) noexcept;
#define LARIAT_CURL_ERROR(gd, code) ReportCurlFailure((gd), __FILE_NAME__, __LINE__, (code))

// libcurl's result codes 0 to 92 by name, closed by a null entry.
extern const char *const CurlErrorNames[];
// The name of a result code, or libcurl's own text for a code past the table.
const char *CurlErrorName(int code) noexcept;

// Texts of internal error 10, raised by the stem form of CurlSetopt.
inline constexpr const char *INTERR_STEM_VARIABLE_STRING = "rexx variable not found";
inline constexpr const char *INTERR_STEM_COUNTS_STRING = "key/value options must be same number";
inline constexpr const char *INTERR_STEM_EXTRA_COUNTS_STRING = "key/value/extras options must be same number";
