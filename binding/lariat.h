// What the binding hands to a host: the package's one descriptor and its identity.
#pragma once

#include "rxframe.h"
#include "version.h"

inline constexpr const char *LARIAT_PACKAGE_NAME = "lariat";

// The package as the framework knows it: names, function table, constants and hooks.
RXFRAME_API extern const RxPackage LariatPackage;
