/*
 * Reads and writes the numbered elements of Rexx stems and turns a stem into a libcurl string
 * list. For writing, StemElements keeps the upper-cased stem in one buffer and rewrites only the
 * digits behind it; a failed write is remembered in lost_. For reading, a StemElement owns one
 * fetched value until it is destroyed, and StemToList goes through them one at a time.
 */
#include "stems.h"

#include "errors.h"
#include "redact.h"

#include <charconv>
#include <cstring>
#include <new>

StemElements::StemElements(std::string_view stem) noexcept {
  // Room for the digits is reserved along with the stem, so Name can write any number without
  // growing the buffer.
  if (stem.size() + kDigits > sizeof local_) {
    heap_.reset(new (std::nothrow) char[stem.size() + kDigits]);
    if (!heap_) return;
    name_ = heap_.get();
  }
  for (size_t i = 0; i < stem.size(); ++i) {
    const char c = stem[i];
    name_[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  stem_length_ = length_ = stem.size();
  ok_ = true;
}

// Out of line: most elements are named by counting up, which needs no spilled registers.
__attribute__((noinline)) size_t StemElements::Digits(char *out, long number) noexcept {
  return static_cast<size_t>(std::to_chars(out, out + kDigits, number).ptr - out);
}

void StemElements::Name(long number) noexcept {
  // Trailing nines turn to zeros and the digit before them goes up: 129 becomes 130. If all digits
  // were nines, a 1 replaces the first and a 0 is appended: 99 becomes 100. Digits inside the stem
  // itself are not touched.
  if (named_ >= 0 && number == named_ + 1) {
    // The next element, as a body's lines come: the digits counted up in place.
    size_t i = length_;
    while (i > stem_length_ && name_[i - 1] == '9') name_[--i] = '0';
    if (i > stem_length_) {
      ++name_[i - 1];
    } else {
      name_[stem_length_] = '1';
      name_[length_++] = '0';
    }
  } else {
    length_ = stem_length_ + Digits(name_ + stem_length_, number);
  }
  named_ = number;
}

bool StemElements::Set(GlobalData *gd, long number, const char *value, size_t length) noexcept {
  if (!ok_) return !(lost_ = true);
  Name(number);
  if (SetUpperCaseRexxVariable(gd, name_, length_, value, length) == 0) return true;
  lost_ = true;
  return false;
}

bool StemElements::SetCount(GlobalData *gd, long count) noexcept {
  char digits[kDigits];
  return Set(gd, 0, digits, Digits(digits, count));
}

StemElement::StemElement(GlobalData *gd, std::string_view stem, long number) noexcept : gd_(gd) {
  // The range is tested before the cast to int, which could otherwise turn a large number into
  // another element's.
  ok_ = number <= RXFRAME_MAX_STEM_COUNT &&
        GetRexxVariable(gd, stem.data(), stem.size(), &value_, static_cast<int>(number)) && value_.strptr;
}

StemElement::StemElement(GlobalData *gd, std::string_view name) noexcept : gd_(gd) {
  constexpr int kWholeName = -1;
  ok_ = GetRexxVariable(gd, name.data(), name.size(), &value_, kWholeName) && value_.strptr;
}

StemElement::~StemElement() { gd_->release(gd_, value_.strptr); }

long StemCount(GlobalData *gd, std::string_view stem) noexcept {
  return GetRexxStemCount(gd, stem.data(), stem.size());
}

bool StemToList(GlobalData *gd, std::string_view stem, long count, const char *trace_name, curl_slist **list) noexcept {
  curl_slist *head = nullptr;
  curl_slist *tail = nullptr;
  for (long i = 1; i <= count; ++i) {
    StemElement element(gd, stem, i);
    // A line with a NUL byte would reach libcurl cut short.
    if (!element.ok() || std::memchr(element.text(), '\0', element.length())) {
      curl_slist_free_all(head);
      LARIAT_RAISE(gd, Error::InvalidStem);
      return false;
    }
    const RxShownText shown(element.text(), element.length());
    RxTraceInternal(gd, trace_name, "Variable: <%.*s%ld> Value: <%.*s>", static_cast<int>(stem.size()), stem.data(), i,
                    shown.length(), shown.data());
    // Appended at the tail: libcurl walks from the node it is given to the list's end.
    curl_slist *appended = curl_slist_append(tail, element.text());
    if (!appended) {
      curl_slist_free_all(head);
      LARIAT_RAISE(gd, Error::NoMemory);
      return false;
    }
    // curl_slist_append returns the node it was given, so the new one is tail->next; only for the
    // first element is the result itself new.
    if (tail)
      tail = tail->next;
    else
      head = tail = appended;
  }
  *list = head;
  return true;
}
