// Live-handle records, the common start of binding functions, and the functions that
// create, reset and end a transfer handle.
#include "handles.h"

#include "errors.h"
#include "functions.h"
#include "state.h"

#include <cstdlib>
#include <new>
#include <unordered_map>
#include <vector>

struct HandleRegistry {
  struct Entry {
    HandleKind kind;
    const void *owner;
  };
  std::unordered_map<const void *, Entry> live;
};

HandleRegistry *CreateHandleRegistry() noexcept { return new (std::nothrow) HandleRegistry; }

void DestroyHandleRegistry(HandleRegistry *registry) noexcept { delete registry; }

bool RememberHandle(GlobalData *gd, HandleKind kind, const void *handle, const void *owner) noexcept {
  try {
    PackageData(gd)->handles->live.insert_or_assign(handle, HandleRegistry::Entry{kind, owner});
    return true;
  } catch (...) {
    return false;
  }
}

void ForgetHandle(GlobalData *gd, const void *handle) noexcept {
  auto &live = PackageData(gd)->handles->live;
  if (live.erase(handle) == 0) return;
  // Handles whose owner has just ended end with it; collected first so that erasing
  // cannot disturb the walk.
  std::vector<const void *> owned;
  try {
    for (const auto &[other, entry] : live)
      if (entry.owner == handle) owned.push_back(other);
  } catch (...) {
    for (auto it = live.begin(); it != live.end();) it = it->second.owner == handle ? live.erase(it) : std::next(it);
    return;
  }
  for (const void *other : owned) ForgetHandle(gd, other);
}

bool IsLiveHandle(GlobalData *gd, HandleKind kind, const void *handle) noexcept {
  const auto &live = PackageData(gd)->handles->live;
  auto found = live.find(handle);
  return found != live.end() && found->second.kind == kind;
}

void ReparentHandle(GlobalData *gd, const void *handle, const void *owner) noexcept {
  auto &live = PackageData(gd)->handles->live;
  if (auto found = live.find(handle); found != live.end()) found->second.owner = owner;
}

std::optional<void *> HandleArgument(GlobalData *gd, const RXSTRING &arg, HandleKind kind) noexcept {
  void *handle = nullptr;
  if (RxStrToPointer(gd, &arg, &handle) == 0 && (!handle || IsLiveHandle(gd, kind, handle))) return handle;
  LARIAT_INT_ERROR(gd, INTERR_INVALID_HANDLE, INTERR_INVALID_HANDLE_STRING);
  return std::nullopt;
}

GlobalData *BeginCurlFunction(PCSZ name, ULONG argc, PRXSTRING argv, int minimum, int maximum,
                              ErrorClearing clearing) noexcept {
  GlobalData *gd = EnterRxFunction(GetGlobalData(), name, argc, argv);
  if (!gd) return nullptr;
  CurlPackageData *data = PackageData(gd);
  if (clearing == ErrorClearing::Always || (clearing == ErrorClearing::Pending && data->curl_error))
    ClearCURLError(gd);
  if (clearing == ErrorClearing::Always || (clearing == ErrorClearing::Pending && data->internal_error))
    ClearIntError(gd);
  return RxCheckArgumentCount(gd, name, static_cast<int>(argc), minimum, maximum) ? nullptr : gd;
}

namespace {

// Forgets what the option slots hold without releasing it: a handle created before may
// still use it.
void AbandonSlots(CurlPackageData *data) noexcept {
  for (size_t row = 0; row < LARIAT_OPTION_SLOTS; ++row) {
    data->file_slots[row] = nullptr;
    data->string_slots[row] = nullptr;
    data->list_slots[row] = nullptr;
    data->form_first_slots[row] = nullptr;
    data->form_last_slots[row] = nullptr;
  }
}

void ReleaseSlots(CurlPackageData *data) noexcept {
  for (size_t row = 0; row < LARIAT_OPTION_SLOTS; ++row) {
    if (data->file_slots[row]) std::fclose(data->file_slots[row]);
    std::free(data->string_slots[row]);
    curl_slist_free_all(data->list_slots[row]);
    curl_formfree(data->form_first_slots[row]);
  }
  AbandonSlots(data);
}

}  // namespace

LARIAT_FUNCTION(CurlInit) {
  GlobalData *gd = BeginCurlFunction("CurlInit", argc, argv, 0, 0, ErrorClearing::Always);
  if (!gd) return 1;
  RxTraceInternal(gd, "init_options", nullptr);
  AbandonSlots(PackageData(gd));
  CURL *handle = curl_easy_init();
  RxTraceInternal(gd, "CurlInit",
                  "After curl_easy_init: handle is %lld sizeof long long is %d sizeof void* is %d sizeof CURL * is %d",
                  static_cast<long long>(reinterpret_cast<intptr_t>(handle)), static_cast<int>(sizeof(long long)),
                  static_cast<int>(sizeof(void *)), static_cast<int>(sizeof(CURL *)));
  RxTraceInternal(gd, "CurlInit", "RexxCallback unavailable: Other Interpreter");
  if (handle && !RememberHandle(gd, HandleKind::Easy, handle)) {
    curl_easy_cleanup(handle);
    LARIAT_INT_ERROR(gd, INTERR_NO_MEMORY, INTERR_NO_MEMORY_STRING);
    handle = nullptr;
  }
  return RxReturnPointer(gd, result, handle);
}

LARIAT_FUNCTION(CurlCleanup) {
  GlobalData *gd = BeginCurlFunction("CurlCleanup", argc, argv, 1, 1);
  if (!gd) return 1;
  std::optional<void *> handle = HandleArgument(gd, argv[0], HandleKind::Easy);
  if (!handle) return RxReturnNumber(gd, result, INTERR_INVALID_HANDLE);
  if (*handle) {
    curl_easy_cleanup(static_cast<CURL *>(*handle));
    ForgetHandle(gd, *handle);
  }
  ReleaseSlots(PackageData(gd));
  return RxReturnString(gd, result, "");
}

LARIAT_FUNCTION(CurlReset) {
  GlobalData *gd = BeginCurlFunction("CurlReset", argc, argv, 1, 1);
  if (!gd) return 1;
  std::optional<void *> handle = HandleArgument(gd, argv[0], HandleKind::Easy);
  // libcurl does not accept a null handle here.
  if (handle && *handle) curl_easy_reset(static_cast<CURL *>(*handle));
  return RxReturnString(gd, result, "");
}
