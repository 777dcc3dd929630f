// Setting the numbered elements of a REXX stem: the stem name followed by the number.
#pragma once

#include "rxpack.h"

#include <string>

class StemElements {
 public:
  // stem is the name as the program gave it, ending in ".".
  explicit StemElements(const char *stem) noexcept;

  // Sets element number to value (any bytes); false when it could not be set.
  bool Set(GlobalData *gd, long number, const char *value, size_t length) noexcept;
  // Sets element 0 to count in decimal.
  bool SetCount(GlobalData *gd, long count) noexcept;

 private:
  std::string name_;
  size_t stem_length_ = 0;
  bool ok_ = false;
};
