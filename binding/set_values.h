// CurlSetopt for the options whose values the binding builds itself: files opened by
// name, string lists and POST data from stems, the output, header and input stems and
// the legacy form; and the stem form of CurlSetopt.
#pragma once

#include "options.h"
#include "setopt.h"
#include "transfer.h"

// Sets an option of one of these kinds. The call's own argument count says whether its
// fourth argument was given.
Outcome SetValueOption(GlobalData *gd, Transfer &transfer, const OptionEntry &row, const RXSTRING &value,
                       const RXSTRING *extra, ULONG argc) noexcept;

// Sets the options named by the elements of a stem of names from the elements of a stem
// of values (and of extras, or null). An unknown option name ends the walk; after any
// other refusal the next row is still set.
void SetOptionsFromStems(GlobalData *gd, Transfer &transfer, const RXSTRING &names, const RXSTRING &values,
                         const RXSTRING *extras) noexcept;

// The request body comes from a source of kind now (of length bytes when the transfer
// holds them): every other source ends, libcurl's pointer to POST fields with it, so that
// libcurl never reads a body that is gone, or one the size no longer describes.
void TakeRequestBody(Transfer &transfer, RequestBody::Kind kind, curl_off_t length = -1) noexcept;
