// What every setter of CurlSetopt shares (its arguments, its result, libcurl's answer), and
// the setters of the options whose values the binding builds itself: files opened by name,
// string lists and POST data from stems, the output, header and input stems, routines, the
// legacy form and the request body's size.
#pragma once

#include "errors.h"
#include "options.h"
#include "rxframe.h"
#include "transfer.h"

#include <curl/curl.h>

#include <cstdint>
#include <string>

inline constexpr const char *kSetopt = "CurlSetopt";

// What setting one option came to. Refused: the value was not accepted (by the binding
// or by libcurl) and the error variables say why; the option is as it was, unless
// libcurl itself refused. UnknownName: no option has the name (internal error 3).
enum class Outcome { Set, Refused, UnknownName };

// A setter's arguments: the value, and for the kinds that take several, the fourth
// argument (or null) and the call's own arguments (argv[2] on are the values).
struct OptionValue {
  RXSTRING value;
  const RXSTRING *extra;
  ULONG argc;
  PRXSTRING argv;
};

// Every setter and every way back to libcurl's default is one of these; the kinds' rows
// point at them.
using SetterFunction = Outcome(GlobalData *gd, Transfer &transfer, const OptionEntry &row,
                               const OptionValue &given) noexcept;
using UnsetterFunction = Outcome(GlobalData *gd, Transfer &transfer, const OptionEntry &row) noexcept;
using OptionSetter = SetterFunction *;
using OptionUnsetter = UnsetterFunction *;

// Helpers of the setters: an error that refuses the value, and libcurl's answer.
Outcome Refuse(GlobalData *gd, const char *file, int line, Error error) noexcept;
#define LARIAT_REFUSE(gd, error) Refuse((gd), __FILE_NAME__, __LINE__, (error))
Outcome SetoptResult(GlobalData *gd, CURLcode code) noexcept;
// A 64-bit whole number, traced as it is to be set; false with error 2 raised.
bool LargeNumber(GlobalData *gd, const RXSTRING &value, int64_t *number) noexcept;
// The value's text in a string of its own (for libcurl's C strings); false with error 4 raised.
bool CopyText(GlobalData *gd, const RXSTRING &value, std::string *text) noexcept;

// The request body comes from a source of kind now (of length bytes when the transfer
// holds them): every other source ends, libcurl's pointer to POST fields with it, so that
// libcurl never reads a body that is gone, or one the size no longer describes.
void TakeRequestBody(Transfer &transfer, RequestBody::Kind kind, curl_off_t length = -1) noexcept;

SetterFunction SetList, SetOutFile, SetInFile, SetErrFile, SetInFileName, SetPostData, SetPostFields, SetBodyStem,
    SetHeaderStem, SetHttpPostForm, SetInStem, SetRoutine, SetCopiedPostFields, SetBodySize;
