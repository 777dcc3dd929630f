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

namespace {

// The length of a header line's name, colon and blanks when the line is one whose value
// is secret; 0 for any other text.
size_t SecretHeaderPrefix(std::string_view text) noexcept {
  static constexpr std::string_view kSecretHeaders[] = {"authorization", "proxy-authorization", "cookie", "set-cookie"};
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return 0;
  const std::string_view name = text.substr(0, colon);
  for (std::string_view secret : kSecretHeaders) {
    if (name.size() != secret.size()) continue;
    bool same = true;
    for (size_t i = 0; same && i < name.size(); ++i)
      same = static_cast<char>(name[i] >= 'A' && name[i] <= 'Z' ? name[i] - 'A' + 'a' : name[i]) == secret[i];
    if (!same) continue;
    size_t end = colon + 1;
    while (end < text.size() && (text[end] == ' ' || text[end] == '\t')) ++end;
    return end;
  }
  return 0;
}

}  // namespace

bool RxMaskSecretHeader(std::string_view text, std::string &shown) {
  const size_t header = SecretHeaderPrefix(text);
  if (!header) return false;
  shown.append(text.substr(0, header)).append(RXFRAME_MASK);
  return true;
}

RxShownText::RxShownText(const char *text, size_t length) noexcept
    : text_(text ? std::string_view(text, length) : std::string_view()) {
  if (text_.find(':') == std::string_view::npos) return;
  try {
    if (RxMaskSecretHeader(text_, masked_) || RxMaskUrlPasswords(text_, masked_)) text_ = masked_;
  } catch (...) {
    text_ = RXFRAME_MASK;
  }
}
