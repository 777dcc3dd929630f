// Live-handle records, the common start of binding functions, and the functions that
// create, reset and end a transfer handle.
#include "handles.h"

#include "errors.h"
#include "functions.h"
#include "state.h"
#include "values.h"

#include <cstdlib>
#include <new>
#include <unordered_map>
#include <vector>

// Entries are keyed by the handle's address alone, so an address has one kind and one owner at a
// time. The addresses are compared, never followed, so a number from a program can be looked up
// before it is known to be a handle.
struct HandleRegistry {
  struct Entry {
    HandleKind kind;
    const void *owner;
  };
  std::unordered_map<const void *, Entry> live;
};

HandleRegistry *CreateHandleRegistry() noexcept { return new (std::nothrow) HandleRegistry; }

void DestroyHandleRegistry(HandleRegistry *registry) noexcept { delete registry; }

// An address that libcurl hands out again replaces whatever entry it had. False means that the
// handle was not recorded, and the caller still has to end it, as CurlInit does.
bool RememberHandle(GlobalData *gd, HandleKind kind, const void *handle, const void *owner) noexcept {
  try {
    PackageData(gd)->handles->live.insert_or_assign(handle, HandleRegistry::Entry{kind, owner});
    return true;
  } catch (...) {
    return false;
  }
}

// The entry is erased before its owned handles are looked for, so no handle is handled twice. If E
// owns M and M owns P, forgetting E collects M, and the call for M collects P. An unknown handle
// returns at once.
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
    // With no memory for the list, the directly owned entries are erased during the walk itself,
    // which allocates nothing; erase gives the next valid position.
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

// What the handle itself owns moves along with it, since those entries name the handle and not its
// owner. An unknown handle is ignored.
void ReparentHandle(GlobalData *gd, const void *handle, const void *owner) noexcept {
  auto &live = PackageData(gd)->handles->live;
  if (auto found = live.find(handle); found != live.end()) found->second.owner = owner;
}

// Null stands both for a handle without an owner and for one that is not recorded.
const void *HandleOwner(GlobalData *gd, const void *handle) noexcept {
  const auto &live = PackageData(gd)->handles->live;
  auto found = live.find(handle);
  return found == live.end() ? nullptr : found->second.owner;
}

void ForgetOwnedHandles(GlobalData *gd, const void *owner, HandleKind kind) noexcept {
  auto &live = PackageData(gd)->handles->live;
  // ForgetHandle may erase several entries, which invalidates the walk, so the walk starts again
  // after each one and stops when a full pass finds no match.
  for (bool found = true; found;) {
    found = false;
    for (const auto &[handle, entry] : live) {
      if (entry.owner != owner || entry.kind != kind) continue;
      ForgetHandle(gd, handle);
      found = true;
      break;
    }
  }
}

// A null handle is a successful result and skips the registry, so callers test the optional first
// and then the pointer in it.
std::optional<void *> HandleArgument(GlobalData *gd, const RXSTRING &arg, HandleKind kind) noexcept {
  void *handle = nullptr;
  if (RxStrToPointer(gd, &arg, &handle) == 0 && (!handle || IsLiveHandle(gd, kind, handle))) return handle;
  LARIAT_RAISE(gd, Error::InvalidHandle);
  return std::nullopt;
}

namespace {

// Empties every option slot. A value that a live handle still uses stays alive for it.
void EmptySlots(GlobalData *gd) noexcept {
  CurlPackageData *data = PackageData(gd);
  for (size_t row = 0; row < LARIAT_OPTION_SLOTS; ++row) {
    ReplaceSlot<FILE>(gd, data->file_slots[row], ValueKind::File, nullptr);
    ReplaceSlot<char>(gd, data->string_slots[row], ValueKind::Text, nullptr);
    ReplaceSlot<curl_slist>(gd, data->list_slots[row], ValueKind::List, nullptr);
    ReplaceSlot<curl_httppost>(gd, data->form_first_slots[row], ValueKind::FormChain, nullptr);
    // This slot is cleared directly, not through ReplaceSlot, so that no pointer to the end of the
    // chain stays behind once the first slot is emptied.
    data->form_last_slots[row] = nullptr;
  }
}

}  // namespace

LARIAT_FUNCTION(CurlInit) {
  GlobalData *gd = BeginCurlFunction(Function::CurlInit, argc, argv, ErrorClearing::Always);
  if (!gd) return 1;
  RxTraceInternal(gd, "init_options", nullptr);
  // The slots belong to the package data and not to a handle, so values set earlier are dropped
  // before the new handle starts.
  EmptySlots(gd);
  CURL *handle = curl_easy_init();
  RxTraceInternal(gd, "CurlInit",
                  "After curl_easy_init: handle is %lld sizeof long long is %d sizeof void* is %d sizeof CURL * is %d",
                  static_cast<long long>(reinterpret_cast<intptr_t>(handle)), static_cast<int>(sizeof(long long)),
                  static_cast<int>(sizeof(void *)), static_cast<int>(sizeof(CURL *)));
  RxTraceInternal(gd, "CurlInit", "RexxCallback unavailable: Other Interpreter");
  // An unrecorded handle would be refused by HandleArgument later, so it is ended here and null is
  // returned. A null from curl_easy_init skips this and is returned as it is.
  if (handle && !RememberHandle(gd, HandleKind::Easy, handle)) {
    curl_easy_cleanup(handle);
    LARIAT_RAISE(gd, Error::NoMemory);
    handle = nullptr;
  }
  return RxReturnPointer(gd, result, handle);
}

LARIAT_FUNCTION(CurlCleanup) {
  GlobalData *gd = BeginCurlFunction(Function::CurlCleanup, argc, argv);
  if (!gd) return 1;
  std::optional<void *> handle = HandleArgument(gd, argv[0], HandleKind::Easy);
  if (!handle) return RxReturnNumber(gd, result, RowOf(Error::InvalidHandle).number);
  if (*handle) {
    // libcurl may read the option values until the cleanup returns, so their uses end only
    // afterwards. From then on the handle serves just as a key.
    curl_easy_cleanup(static_cast<CURL *>(*handle));
    ForgetHandle(gd, *handle);
    EndAllUses(gd, *handle);
  }
  // This runs for the null handle too, but not for an invalid one, which has already returned its
  // error number.
  EmptySlots(gd);
  return RxReturnString(gd, result, "");
}

// The handle stays recorded and usable, and the option slots keep their values, unlike in
// CurlCleanup. An invalid handle raises its error in HandleArgument, and the result is empty in
// that case as well.
LARIAT_FUNCTION(CurlReset) {
  GlobalData *gd = BeginCurlFunction(Function::CurlReset, argc, argv);
  if (!gd) return 1;
  std::optional<void *> handle = HandleArgument(gd, argv[0], HandleKind::Easy);
  // libcurl does not accept a null handle here.
  if (handle && *handle) {
    curl_easy_reset(static_cast<CURL *>(*handle));
    // Its options are libcurl's defaults now, so it uses none of the binding's values.
    EndAllUses(gd, *handle);
  }
  return RxReturnString(gd, result, "");
}
