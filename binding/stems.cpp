#include "stems.h"

#include <charconv>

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
