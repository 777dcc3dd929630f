// What the binding hands to a host: its function table, hooks and identity.
#pragma once

#include "rxpack.h"

inline constexpr const char *LARIAT_PACKAGE_NAME = "lariat";
inline constexpr const char *LARIAT_PACKAGE_VERSION = "2.1.1";
inline constexpr const char *LARIAT_PACKAGE_DATE = "12 May 2024";
inline constexpr const char *LARIAT_CONSTANT_PREFIX = "!LARIAT.!";
inline constexpr const char *LARIAT_ENVIRONMENT = "Lariat";

RXPACK_API extern const RexxFunctionEntry LariatFunctions[];
extern const PackageConstant LariatConstants[];

RXPACK_API int LariatInitialiser(GlobalData *gd) noexcept;
RXPACK_API int LariatTerminator(GlobalData *gd) noexcept;
RXPACK_API LONG APIENTRY LariatInitHandler(LONG exit_number, LONG subfunction, PEXIT parameters) noexcept;
