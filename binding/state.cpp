/*
 * Creates and frees the per-thread record that hangs off GlobalData, together with its handle and
 * value registries. Creation is all or nothing: package_data is set only once both registries
 * exist, and otherwise the result is 1.
 */
#include "state.h"

#include "handles.h"

#include <cstring>

int RxCreatePackageData(GlobalData *gd) noexcept {
  void *record = gd->allocate(gd, sizeof(CurlPackageData));
  if (!record) return 1;
  std::memset(record, 0, sizeof(CurlPackageData));
  auto *data = static_cast<CurlPackageData *>(record);
  data->handles = CreateHandleRegistry();
  data->values = CreateValueRegistry();
  if (!data->handles || !data->values) {
    DestroyHandleRegistry(data->handles);
    DestroyValueRegistry(data->values);
    gd->release(gd, record);
    return 1;
  }
  gd->package_data = data;
  return 0;
}

void RxReleasePackageData(GlobalData *gd) noexcept {
  if (auto *data = PackageData(gd)) {
    DestroyHandleRegistry(data->handles);
    DestroyValueRegistry(data->values);
  }
  gd->release(gd, gd->package_data);
  gd->package_data = nullptr;
}
