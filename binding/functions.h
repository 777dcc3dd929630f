// The package's external functions, as the interpreter calls them.
#pragma once

#include "rxpack.h"

// Exported, so that a program can also add any of them by name from the library.
#define LARIAT_FUNCTION(name) \
  extern "C" RXPACK_API APIRET APIENTRY name([[maybe_unused]] PCSZ function_name, ULONG argc, PRXSTRING argv, \
                       [[maybe_unused]] PCSZ queue_name, PRXSTRING result) noexcept

LARIAT_FUNCTION(CurlInit);
LARIAT_FUNCTION(CurlCleanup);
LARIAT_FUNCTION(CurlSetopt);
LARIAT_FUNCTION(CurlReset);
LARIAT_FUNCTION(CurlEscape);
LARIAT_FUNCTION(CurlUnescape);
LARIAT_FUNCTION(CurlPerform);
LARIAT_FUNCTION(CurlGetinfo);
LARIAT_FUNCTION(CurlVariable);
LARIAT_FUNCTION(CurlQueryFunction);
LARIAT_FUNCTION(CurlDropFuncs);
LARIAT_FUNCTION(CurlLoadFuncs);
LARIAT_FUNCTION(CurlFormAdd);
LARIAT_FUNCTION(CurlFormFree);
LARIAT_FUNCTION(CurlMimeInit);
LARIAT_FUNCTION(CurlMimeFree);
LARIAT_FUNCTION(CurlMimeAddpart);
LARIAT_FUNCTION(CurlMimeType);
LARIAT_FUNCTION(CurlMimeName);
LARIAT_FUNCTION(CurlMimeData);
LARIAT_FUNCTION(CurlMimeFilename);
LARIAT_FUNCTION(CurlMimeFiledata);
LARIAT_FUNCTION(CurlMimeHeaders);
LARIAT_FUNCTION(CurlMimeSubparts);
LARIAT_FUNCTION(CurlMimeEncoder);
