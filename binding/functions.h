// The package's external functions, as the interpreter calls them.
#pragma once

#include "rxpack.h"

#define LARIAT_FUNCTION(name) \
  APIRET APIENTRY name([[maybe_unused]] PCSZ function_name, ULONG argc, PRXSTRING argv, \
                       [[maybe_unused]] PCSZ queue_name, PRXSTRING result) noexcept

LARIAT_FUNCTION(CurlInit);
LARIAT_FUNCTION(CurlCleanup);
LARIAT_FUNCTION(CurlSetopt);
LARIAT_FUNCTION(CurlReset);
LARIAT_FUNCTION(CurlEscape);
LARIAT_FUNCTION(CurlUnescape);
