// A package of the framework's own tests: two constants, hooks whose results a test
// chooses, and a small state record. Nothing of lariat is linked with these tests.
#include "test_package.h"

namespace lariat_test {

ProbeResults probe_results;

namespace {

const PackageConstant kConstants[] = {
    {"TEXT", CONSTANT_TEXT, 0, "a text", 0.0, 0},
    {"NUMBER", CONSTANT_NUMBER, 42, nullptr, 0.0, 0},
    {nullptr, 0, 0, nullptr, 0.0, 0},
};

const RxPackage kProbe = {
    "probe",
    "Probe",
    "PROBE_DEBUG",
    "PROBE_DEBUGFILE",
    "!PROBE.!",
    nullptr,
    kConstants,
    "ProbeINIT",
    nullptr,
    [](GlobalData *) noexcept { return probe_results.initialiser; },
    [](GlobalData *) noexcept { return probe_results.terminator; },
    [](GlobalData *gd) noexcept {
      gd->package_data = gd->allocate(gd, 16);
      return gd->package_data ? 0 : 1;
    },
    [](GlobalData *gd) noexcept {
      gd->release(gd, gd->package_data);
      gd->package_data = nullptr;
    },
};

}  // namespace

const RxPackage *TestPackage() { return &kProbe; }

}  // namespace lariat_test
