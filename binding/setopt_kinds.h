// The option kinds whose values are files, stems, string lists, POST data and forms,
// and the end of a transfer's use of them.
#pragma once

#include "errors.h"
#include "options.h"

#include <curl/curl.h>

// Reports a failed libcurl call; the result of the setting is libcurl's code.
inline int SetoptResult(GlobalData *gd, CURLcode code) noexcept {
  if (code != CURLE_OK) LARIAT_CURL_ERROR(gd, code);
  return code;
}

// Sets an option of one of these kinds; same results as SetOneOption. The call's own
// arguments count where a kind reads its fourth one.
int SetValueOption(GlobalData *gd, CURL *handle, const OptionEntry &row, const RXSTRING &value,
                   const RXSTRING *extra, ULONG argc) noexcept;

// Sets the options named by the elements of a stem of names from the elements of a stem
// of values (and of extras, or null).
void SetOptionsFromStems(GlobalData *gd, CURL *handle, const RXSTRING &names, const RXSTRING &values,
                         const RXSTRING *extras) noexcept;

// After a transfer: closes the transfer's files, ends the handle's use of them and of the
// consumed stems, and returns the handle's options for them to libcurl's defaults.
void EndTransferValues(GlobalData *gd, CURL *handle) noexcept;
