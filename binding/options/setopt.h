// Setting one option: the step both forms of CurlSetopt share, and the setters of the
// kinds whose values are scalars (numbers, texts, named values).
#pragma once

#include "options.h"
#include "rxframe.h"
#include "set_values.h"

class Transfer;

// Sets the option named by option on the transfer. The call's own arguments count for
// the kinds that take several values.
Outcome SetOneOption(GlobalData *gd, Transfer &transfer, const RXSTRING &option, const RXSTRING &value,
                     const RXSTRING *extra, ULONG argc, PRXSTRING argv) noexcept;

SetterFunction SetString, SetLong, SetBool, SetLarge, SetNamedValue, SetCombinedValues, SetAcceptedValues, SetCurlLong,
    SetCurlOffT, SetCurlString, SetCurlBlob, RefuseUnsettable;
