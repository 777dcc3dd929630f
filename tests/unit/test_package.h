// The package the unit tests create their records for: a small probe package in the
// framework's tests, the real one in the binding's.
#pragma once

#include "rxframe.h"

namespace lariat_test {

const RxPackage *TestPackage();

// What the probe package's initialiser and terminator return.
struct ProbeResults {
  int initialiser = 0;
  int terminator = 0;
};
extern ProbeResults probe_results;

}  // namespace lariat_test
