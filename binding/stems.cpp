#include "stems.h"

#include "errors.h"

#include "state.h"
#include "values.h"

#include <charconv>

namespace {

// The pending stem settings use their names as a handle uses its values, under a key
// that no handle can have: the thread's binding state.
const void *PendingKey(GlobalData *gd) noexcept { return PackageData(gd); }

}  // namespace

StemElements::StemElements(const char *stem) noexcept {
  if (!stem) return;
  try {
    name_.assign(stem);
    stem_length_ = name_.size();
    name_.reserve(stem_length_ + 24);
    ok_ = true;
  } catch (...) {
    ok_ = false;
  }
}

bool StemElements::Set(GlobalData *gd, long number, const char *value, size_t length) noexcept {
  if (!ok_) return false;
  char digits[24];
  const char *end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  // The capacity reserved above holds any number, so this cannot allocate.
  name_.resize(stem_length_);
  name_.append(digits, static_cast<size_t>(end - digits));
  return SetRexxVariable(gd, name_.data(), name_.size(), value, length) == 0;
}

bool StemElements::SetCount(GlobalData *gd, long count) noexcept {
  char digits[24];
  const char *end = std::to_chars(digits, digits + sizeof digits, count).ptr;
  return Set(gd, 0, digits, static_cast<size_t>(end - digits));
}

bool HoldPendingStem(GlobalData *gd, int row, char *name) noexcept { return UseValue(gd, PendingKey(gd), row, name); }

const char *PendingStem(GlobalData *gd, int row) noexcept {
  return static_cast<const char *>(UsedValue(gd, PendingKey(gd), row));
}

void ReleasePendingStem(GlobalData *gd, int row) noexcept { EndUse(gd, PendingKey(gd), row); }

bool StemToList(GlobalData *gd, const char *stem, int count, const char *trace_name, curl_slist **list) noexcept {
  curl_slist *built = nullptr;
  for (int i = 1; i <= count; ++i) {
    RXSTRING value{0, nullptr};
    if (!GetRexxVariable(gd, stem, &value, i) || !value.strptr) {
      curl_slist_free_all(built);
      LARIAT_RAISE(gd, Error::InvalidStem);
      return false;
    }
    RxTraceInternal(gd, trace_name, "Variable: <%s%d> Value: <%s>", stem, i, value.strptr);
    curl_slist *appended = curl_slist_append(built, value.strptr);
    gd->release(gd, value.strptr);
    if (!appended) {
      curl_slist_free_all(built);
      LARIAT_RAISE(gd, Error::NoMemory);
      return false;
    }
    built = appended;
  }
  *list = built;
  return true;
}
