// What the binding hands to a host: the package's one descriptor and its identity.
#pragma once

#include "rxframe.h"
#include "version.h"

inline constexpr const char *LARIAT_PACKAGE_NAME = "lariat";

// The package as the framework knows it: names, function table, constants and hooks.
RXFRAME_API extern const RxPackage LariatPackage;

// What the descriptor names: the package constants and the hooks.
extern const PackageConstant LariatConstants[];
int LariatInitialiser(GlobalData *gd) noexcept;
int LariatTerminator(GlobalData *gd) noexcept;
LONG APIENTRY LariatInitHandler(LONG exit_number, LONG subfunction, PEXIT parameters) noexcept;
