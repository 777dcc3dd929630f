#include "redact.h"

bool RxMaskUrlPasswords(std::string_view text, std::string &shown) {
  bool masked = false;
  size_t copied = 0;
  for (size_t scheme = text.find("://"); scheme != std::string_view::npos; scheme = text.find("://", scheme + 3)) {
    const size_t authority = scheme + 3;
    const std::string_view host = text.substr(authority, text.find_first_of("/?#", authority) - authority);
    const size_t at = host.rfind('@');
    const size_t colon = host.find(':');
    if (at == std::string_view::npos || colon == std::string_view::npos || colon > at) continue;
    if (!masked) shown.reserve(text.size());
    shown.append(text.substr(copied, authority + colon + 1 - copied)).append(RXFRAME_MASK);
    copied = authority + at;
    masked = true;
  }
  if (masked) shown.append(text.substr(copied));
  return masked;
}

RxShownText::RxShownText(const char *text, size_t length) noexcept
    : text_(text ? std::string_view(text, length) : std::string_view()) {
  if (text_.find("://") == std::string_view::npos) return;
  try {
    if (RxMaskUrlPasswords(text_, masked_)) text_ = masked_;
  } catch (...) {
    text_ = RXFRAME_MASK;
  }
}
