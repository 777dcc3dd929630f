/*
 * Counts the references to values made for libcurl and frees each by its kind when the last one
 * goes. KeepValue enters a value with one reference; UseValue adds one for a handle and row, and
 * EndUse or EndAllUses takes it back. A value must be kept before it can be used. All of this
 * works on the one registry in the package data, which has to exist first.
 */
#include "values.h"

#include "state.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <unordered_map>
#include <vector>

struct ValueRegistry {
  struct Value {
    ValueKind kind;
    // One for each KeepValue not yet dropped, plus one for each entry in uses.
    int references;
  };
  struct Use {
    int row;
    void *value;
  };
  std::unordered_map<void *, Value> values;
  // By handle; UseValue keeps at most one entry for a row.
  std::unordered_map<const void *, std::vector<Use>> uses;
};

namespace {

void Release(ValueKind kind, void *value) noexcept {
  switch (kind) {
    case ValueKind::File:
      std::fclose(static_cast<FILE *>(value));
      break;
    case ValueKind::Text:
      std::free(value);
      break;
    case ValueKind::List:
      curl_slist_free_all(static_cast<curl_slist *>(value));
      break;
    case ValueKind::FormChain:
      curl_formfree(static_cast<curl_httppost *>(value));
      break;
    case ValueKind::Mime:
      curl_mime_free(static_cast<curl_mime *>(value));
      break;
    case ValueKind::InStem: {
      auto *record = static_cast<InStemData *>(value);
      // The data goes first, as its pointer lives in the record.
      std::free(record->data);
      std::free(record);
      break;
    }
  }
}

ValueRegistry &Registry(GlobalData *gd) noexcept { return *PackageData(gd)->values; }

bool Retain(ValueRegistry &registry, void *value) noexcept {
  auto found = registry.values.find(value);
  // An unregistered pointer gets no reference, which makes UseValue refuse it.
  if (found == registry.values.end()) return false;
  ++found->second.references;
  return true;
}

void Drop(ValueRegistry &registry, void *value) noexcept {
  auto found = registry.values.find(value);
  if (found == registry.values.end() || --found->second.references > 0) return;
  // Copied out because erase destroys the entry.
  ValueKind kind = found->second.kind;
  registry.values.erase(found);
  Release(kind, value);
}

}  // namespace

ValueRegistry *CreateValueRegistry() noexcept { return new (std::nothrow) ValueRegistry; }

void DestroyValueRegistry(ValueRegistry *registry) noexcept {
  if (!registry) return;
  // Each value is freed once, whatever its count; the uses name these same values and need no
  // release of their own.
  for (auto &[value, entry] : registry->values) Release(entry.kind, value);
  delete registry;
}

// Owns the value even on failure: it is released then, and the caller must not free it.
bool KeepValue(GlobalData *gd, ValueKind kind, void *value) noexcept {
  try {
    auto [where, inserted] = Registry(gd).values.try_emplace(value, ValueRegistry::Value{kind, 1});
    if (!inserted) ++where->second.references;
    return true;
  } catch (...) {
    Release(kind, value);
    return false;
  }
}

void DropValue(GlobalData *gd, void *value) noexcept {
  if (value) Drop(Registry(gd), value);
}

// Forgets the value without freeing it. Uses still listed for it end without effect, since Drop no
// longer finds it.
void DisownValue(GlobalData *gd, void *value) noexcept { Registry(gd).values.erase(value); }

bool UseValue(GlobalData *gd, const void *handle, int row, void *value) noexcept {
  ValueRegistry &registry = Registry(gd);
  // Retained before the earlier use ends, so that a value given again is not released
  // between the two.
  const bool retained = value && Retain(registry, value);
  // A value held by this row alone goes from 1 to 2 above and back to 1 here.
  EndUse(gd, handle, row);
  if (!value) return true;
  // The row's earlier use has ended by now, even though the new value is refused.
  if (!retained) return false;
  try {
    registry.uses[handle].push_back({row, value});
    return true;
  } catch (...) {
    Drop(registry, value);
    return false;
  }
}

void EndUse(GlobalData *gd, const void *handle, int row) noexcept {
  ValueRegistry &registry = Registry(gd);
  auto found = registry.uses.find(handle);
  if (found == registry.uses.end()) return;
  auto &uses = found->second;
  for (auto it = uses.begin(); it != uses.end(); ++it) {
    if (it->row != row) continue;
    void *value = it->value;
    uses.erase(it);
    Drop(registry, value);
    return;
  }
}

void EndAllUses(GlobalData *gd, const void *handle) noexcept {
  ValueRegistry &registry = Registry(gd);
  auto found = registry.uses.find(handle);
  if (found == registry.uses.end()) return;
  // Moved out and erased first, so the registry no longer lists these uses while their values are
  // dropped.
  std::vector<ValueRegistry::Use> uses = std::move(found->second);
  registry.uses.erase(found);
  for (const auto &use : uses) Drop(registry, use.value);
}

// The pointer is lent: no reference is added, so it may be freed once the use ends.
void *UsedValue(GlobalData *gd, const void *handle, int row) noexcept {
  ValueRegistry &registry = Registry(gd);
  auto found = registry.uses.find(handle);
  if (found == registry.uses.end()) return nullptr;
  for (const auto &use : found->second)
    if (use.row == row) return use.value;
  return nullptr;
}
