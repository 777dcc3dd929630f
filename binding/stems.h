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

// The stem that a pending OUTSTEM or HEADERSTEM setting (its option row) fills. The
// setting holds its own reference to the name it was given, so that emptying the option
// slots (CurlInit, CurlCleanup of any handle) before the transfer leaves it intact.
bool HoldPendingStem(GlobalData *gd, int row, char *name) noexcept;
const char *PendingStem(GlobalData *gd, int row) noexcept;
void ReleasePendingStem(GlobalData *gd, int row) noexcept;
