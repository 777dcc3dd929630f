// The package's function table, in the order in which it is registered and listed.
#include "functions.h"

#include "lariat.h"

#include <iterator>

const RexxFunctionEntry LariatFunctions[] = {
    {"CURLINIT", CurlInit, "CurlInit", 1, 0, 0, 0},
    {"CURLCLEANUP", CurlCleanup, "CurlCleanup", 1, 0, 0, 0},
    {"CURLSETOPT", CurlSetopt, "CurlSetopt", 1, 0, 0, 0},
    {"CURLRESET", CurlReset, "CurlReset", 1, 0, 0, 0},
    {"CURLPERFORM", CurlPerform, "CurlPerform", 1, 0, 0, 0},
    {"CURLGETINFO", CurlGetinfo, "CurlGetinfo", 1, 0, 0, 0},
    {"CURLFORMADD", CurlFormAdd, "CurlFormAdd", 1, 0, 0, 0},
    {"CURLFORMFREE", CurlFormFree, "CurlFormFree", 1, 0, 0, 0},
    {"CURLESCAPE", CurlEscape, "CurlEscape", 1, 0, 0, 0},
    {"CURLUNESCAPE", CurlUnescape, "CurlUnescape", 1, 0, 0, 0},
    {"CURLMIMEINIT", CurlMimeInit, "CurlMimeInit", 1, 0, 0, 0},
    {"CURLMIMEFREE", CurlMimeFree, "CurlMimeFree", 1, 0, 0, 0},
    {"CURLMIMEADDPART", CurlMimeAddpart, "CurlMimeAddpart", 1, 0, 0, 0},
    {"CURLMIMETYPE", CurlMimeType, "CurlMimeType", 1, 0, 0, 0},
    {"CURLMIMENAME", CurlMimeName, "CurlMimeName", 1, 0, 0, 0},
    {"CURLMIMEDATA", CurlMimeData, "CurlMimeData", 1, 0, 0, 0},
    {"CURLMIMEFILENAME", CurlMimeFilename, "CurlMimeFilename", 1, 0, 0, 0},
    {"CURLMIMEFILEDATA", CurlMimeFiledata, "CurlMimeFiledata", 1, 0, 0, 0},
    {"CURLMIMEHEADERS", CurlMimeHeaders, "CurlMimeHeaders", 1, 0, 0, 0},
    {"CURLMIMESUBPARTS", CurlMimeSubparts, "CurlMimeSubparts", 1, 0, 0, 0},
    {"CURLMIMEENCODER", CurlMimeEncoder, "CurlMimeEncoder", 1, 0, 0, 0},
    {"CURLVARIABLE", CurlVariable, "CurlVariable", 1, 0, 0, 0},
    {"CURLQUERYFUNCTION", CurlQueryFunction, "CurlQueryFunction", 1, 0, 0, 0},
    {"CURLDROPFUNCS", CurlDropFuncs, "CurlDropFuncs", 1, 0, 0, 0},
    {"CURLLOADFUNCS", CurlLoadFuncs, "CurlLoadFuncs", 0, 0, 0, 0},
    {nullptr, nullptr, nullptr, 0, 0, 0, 0},
};
static_assert(std::size(LariatFunctions) == 26, "twenty-five functions and the closing row");
