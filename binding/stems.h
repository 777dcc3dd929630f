// REXX stems as the binding reads and sets them: the numbered elements of a stem (the
// stem name followed by the number), its count, string lists made from it, and the
// splitting of a text into lines for it.
#pragma once

#include "rxframe.h"

#include <curl/curl.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

// Sets the elements of one stem.
class StemElements {
 public:
  // stem is the name as the program gave it, ending in ".".
  explicit StemElements(std::string_view stem) noexcept;
  StemElements(const StemElements &) = delete;
  StemElements &operator=(const StemElements &) = delete;

  // Sets element number to value (any bytes); false when it could not be set.
  bool Set(GlobalData *gd, long number, const char *value, size_t length) noexcept;
  // Sets element 0 to count in decimal.
  bool SetCount(GlobalData *gd, long count) noexcept;
  // Whether any element could not be set.
  bool lost() const noexcept { return lost_; }

 private:
  // Room for any element's number after the stem's name.
  static constexpr size_t kDigits = 24;

  // Writes number in decimal to out (kDigits bytes); returns its length.
  static size_t Digits(char *out, long number) noexcept;
  // Puts number's digits after the stem's name.
  void Name(long number) noexcept;

  // The name in upper case: the stem's, then element named_'s number. Short names (all
  // that programs use) live in the object: a stem delivered costs no allocation.
  char local_[64];
  std::unique_ptr<char[]> heap_;
  char *name_ = local_;
  size_t stem_length_ = 0;
  size_t length_ = 0;
  long named_ = -1;  // -1 for none
  bool ok_ = false;
  bool lost_ = false;
};

// One element of a stem, fetched for as long as the object lives.
class StemElement {
 public:
  StemElement(GlobalData *gd, std::string_view stem, long number) noexcept;
  // The variable of the whole name given (a stem and a tail that is not a number).
  StemElement(GlobalData *gd, std::string_view name) noexcept;
  ~StemElement();
  StemElement(const StemElement &) = delete;
  StemElement &operator=(const StemElement &) = delete;

  bool ok() const noexcept { return ok_; }
  const char *text() const noexcept { return value_.strptr; }
  size_t length() const noexcept { return value_.strlength; }
  std::string_view view() const noexcept { return {value_.strptr, value_.strlength}; }

 private:
  GlobalData *gd_;
  RXSTRING value_{0, nullptr};
  bool ok_ = false;
};

// The count of a stem (its element 0); -1 when it is unset or no whole number from 0 to
// the largest count.
long StemCount(GlobalData *gd, std::string_view stem) noexcept;

// A libcurl string list of the elements 1 to count of stem, each traced under trace_name;
// false, with error 8 (an element missing) or 4 (no memory) raised, when it cannot be
// built. Built in time linear in count.
bool StemToList(GlobalData *gd, std::string_view stem, long count, const char *trace_name, curl_slist **list) noexcept;

// Calls line(piece) for every piece of text that ends at a whole occurrence of delimiter,
// and for a rest after the last one; an empty rest gives no piece, and an empty
// delimiter gives the whole text as one piece. Returns the number of pieces.
template <typename Line>
size_t SplitAtDelimiter(std::string_view text, std::string_view delimiter, Line line) noexcept {
  size_t pieces = 0;
  while (!text.empty()) {
    // memchr for the usual one-byte delimiter: memmem costs several times as much per piece.
    const void *found = delimiter.size() == 1 ? std::memchr(text.data(), delimiter[0], text.size())
                        : delimiter.empty()   ? nullptr
                                              : memmem(text.data(), text.size(), delimiter.data(), delimiter.size());
    const size_t length = found ? static_cast<size_t>(static_cast<const char *>(found) - text.data()) : text.size();
    line(text.substr(0, length));
    ++pieces;
    text.remove_prefix(found ? length + delimiter.size() : length);
  }
  return pieces;
}
