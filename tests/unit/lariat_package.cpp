// The binding's tests run on records of the real package.
#include "lariat.h"
#include "test_package.h"

namespace lariat_test {

ProbeResults probe_results;

const RxPackage *TestPackage() { return &LariatPackage; }

}  // namespace lariat_test
