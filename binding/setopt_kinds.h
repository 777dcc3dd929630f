// The option kinds whose values are files, stems, string lists, POST data and forms,
// and the end of a transfer's use of them.
#pragma once

#include "errors.h"
#include "options.h"

#include <curl/curl.h>

#include <cstdlib>
#include <cstring>

// Reports a failed libcurl call; the result of the setting is libcurl's code.
inline int SetoptResult(GlobalData *gd, CURLcode code) noexcept {
  if (code != CURLE_OK) LARIAT_CURL_ERROR(gd, code);
  return code;
}

// A terminated heap copy of length bytes of text, for an option slot; null when no memory.
inline char *CopyText(const char *text, size_t length) noexcept {
  auto *copy = static_cast<char *>(std::malloc(length + 1));
  if (copy) {
    if (length) std::memcpy(copy, text, length);
    copy[length] = '\0';
  }
  return copy;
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
