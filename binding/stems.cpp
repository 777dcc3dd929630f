#include "stems.h"

#include "errors.h"
#include "redact.h"

#include <charconv>
#include <cstring>

StemElements::StemElements(std::string_view stem) noexcept {
  try {
    name_.reserve(stem.size() + 24);
    name_.assign(stem);
    stem_length_ = name_.size();
    ok_ = true;
  } catch (...) {
    ok_ = false;
  }
}

bool StemElements::Set(GlobalData *gd, long number, const char *value, size_t length) noexcept {
  if (!ok_) return !(lost_ = true);
  char digits[24];
  const char *end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  // The capacity reserved above holds any number, so this cannot allocate.
  name_.resize(stem_length_);
  name_.append(digits, static_cast<size_t>(end - digits));
  if (SetRexxVariable(gd, name_.data(), name_.size(), value, length) == 0) return true;
  lost_ = true;
  return false;
}

bool StemElements::SetCount(GlobalData *gd, long count) noexcept {
  char digits[24];
  const char *end = std::to_chars(digits, digits + sizeof digits, count).ptr;
  return Set(gd, 0, digits, static_cast<size_t>(end - digits));
}

StemElement::StemElement(GlobalData *gd, std::string_view stem, long number) noexcept : gd_(gd) {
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
    if (tail)
      tail = tail->next;
    else
      head = tail = appended;
  }
  *list = head;
  return true;
}
