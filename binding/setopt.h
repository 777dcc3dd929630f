// Setting one option: the step both forms of CurlSetopt share, and what it tells them.
#pragma once

#include "errors.h"
#include "options.h"
#include "rxframe.h"

#include <curl/curl.h>

class Transfer;

// What setting one option came to. Refused: the value was not accepted (by the binding
// or by libcurl) and the error variables say why; the option is as it was, unless
// libcurl itself refused. UnknownName: no option has the name (internal error 3).
enum class Outcome { Set, Refused, UnknownName };

// Sets the option named by option on the transfer. The call's own arguments count for
// the kinds that take several values.
Outcome SetOneOption(GlobalData *gd, Transfer &transfer, const RXSTRING &option, const RXSTRING &value,
                     const RXSTRING *extra, ULONG argc, PRXSTRING argv) noexcept;

// Helpers of the setters: an error that refuses the value, and libcurl's answer.
Outcome Refuse(GlobalData *gd, const char *file, int line, Error error) noexcept;
#define LARIAT_REFUSE(gd, error) Refuse((gd), __FILE_NAME__, __LINE__, (error))
Outcome SetoptResult(GlobalData *gd, CURLcode code) noexcept;
// A 64-bit whole number, traced as it is to be set; false with error 2 raised.
bool LargeNumber(GlobalData *gd, const RXSTRING &value, int64_t *number) noexcept;
