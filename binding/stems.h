// Setting the numbered elements of a REXX stem: the stem name followed by the number.
#pragma once

#include "rxframe.h"

#include <curl/curl.h>

#include <cstring>
#include <string>
#include <string_view>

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

// A libcurl string list of the elements 1 to count of stem, each traced under trace_name;
// false, with error 8 (an element missing) or 4 (no memory) raised, when it cannot be built.
bool StemToList(GlobalData *gd, const char *stem, int count, const char *trace_name, curl_slist **list) noexcept;

// The stem that a pending OUTSTEM or HEADERSTEM setting (its option row) fills. The
// setting holds its own reference to the name it was given, so that emptying the option
// slots (CurlInit, CurlCleanup of any handle) before the transfer leaves it intact.
bool HoldPendingStem(GlobalData *gd, int row, char *name) noexcept;
const char *PendingStem(GlobalData *gd, int row) noexcept;
void ReleasePendingStem(GlobalData *gd, int row) noexcept;

// Calls line(piece) for every piece of text that ends at a whole occurrence of delimiter,
// and for a rest after the last one; an empty rest gives no piece, and an empty
// delimiter gives the whole text as one piece. Returns the number of pieces.
template <typename Line>
size_t SplitAtDelimiter(std::string_view text, std::string_view delimiter, Line line) noexcept {
  size_t pieces = 0;
  while (!text.empty()) {
    const void *found =
        delimiter.empty() ? nullptr : memmem(text.data(), text.size(), delimiter.data(), delimiter.size());
    const size_t length = found ? static_cast<size_t>(static_cast<const char *>(found) - text.data()) : text.size();
    line(text.substr(0, length));
    ++pieces;
    text.remove_prefix(found ? length + delimiter.size() : length);
  }
  return pieces;
}
