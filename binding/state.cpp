#include "state.h"

#include <cstring>

int RxCreatePackageData(GlobalData *gd) noexcept {
  void *record = gd->allocate(gd, sizeof(CurlPackageData));
  if (!record) return 1;
  std::memset(record, 0, sizeof(CurlPackageData));
  gd->package_data = record;
  return 0;
}

void RxReleasePackageData(GlobalData *gd) noexcept {
  gd->release(gd, gd->package_data);
  gd->package_data = nullptr;
}
