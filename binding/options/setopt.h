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

Outcome SetString(GlobalData *gd, Transfer &transfer, const OptionEntry &row, const OptionValue &given) noexcept;
Outcome SetLong(GlobalData *gd, Transfer &transfer, const OptionEntry &row, const OptionValue &given) noexcept;
Outcome SetBool(GlobalData *gd, Transfer &transfer, const OptionEntry &row, const OptionValue &given) noexcept;
Outcome SetLarge(GlobalData *gd, Transfer &transfer, const OptionEntry &row, const OptionValue &given) noexcept;
Outcome SetNamedValue(GlobalData *gd, Transfer &transfer, const OptionEntry &row, const OptionValue &given) noexcept;
Outcome SetCombinedValues(GlobalData *gd, Transfer &transfer, const OptionEntry &row,
                          const OptionValue &given) noexcept;
Outcome SetAcceptedValues(GlobalData *gd, Transfer &transfer, const OptionEntry &row,
                          const OptionValue &given) noexcept;
Outcome SetCurlLong(GlobalData *gd, Transfer &transfer, const OptionEntry &row, const OptionValue &given) noexcept;
Outcome SetCurlOffT(GlobalData *gd, Transfer &transfer, const OptionEntry &row, const OptionValue &given) noexcept;
Outcome SetCurlString(GlobalData *gd, Transfer &transfer, const OptionEntry &row, const OptionValue &given) noexcept;
Outcome SetCurlBlob(GlobalData *gd, Transfer &transfer, const OptionEntry &row, const OptionValue &given) noexcept;
Outcome RefuseUnsettable(GlobalData *gd, Transfer &transfer, const OptionEntry &row, const OptionValue &given) noexcept;
