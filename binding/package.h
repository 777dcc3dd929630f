// The package's hooks and constants, which the descriptor in lariat.h names.
#pragma once

#include "rxframe.h"

extern const PackageConstant LariatConstants[];

int LariatInitialiser(GlobalData *gd) noexcept;
int LariatTerminator(GlobalData *gd) noexcept;
LONG APIENTRY LariatInitHandler(LONG exit_number, LONG subfunction, PEXIT parameters) noexcept;
