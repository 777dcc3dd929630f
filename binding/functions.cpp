// The package's function table, in the order in which it is registered and listed.
#include "lariat.h"

const RexxFunctionEntry LariatFunctions[] = {
    {nullptr, nullptr, nullptr, 0, 0, 0, 0},
};
