// The package's function table, in the order in which it is registered and listed.
#include "functions.h"

#include "lariat.h"

const RexxFunctionEntry LariatFunctions[] = {
    {"CURLINIT", CurlInit, "CurlInit", 1, 0, 0, 0},
    {"CURLCLEANUP", CurlCleanup, "CurlCleanup", 1, 0, 0, 0},
    {"CURLRESET", CurlReset, "CurlReset", 1, 0, 0, 0},
    {"CURLESCAPE", CurlEscape, "CurlEscape", 1, 0, 0, 0},
    {"CURLUNESCAPE", CurlUnescape, "CurlUnescape", 1, 0, 0, 0},
    {nullptr, nullptr, nullptr, 0, 0, 0, 0},
};
