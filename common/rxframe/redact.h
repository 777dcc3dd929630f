// Keeping secrets out of trace lines: the password part of any
// "scheme://user:password@host" in a text, and the value of a header line that carries
// credentials or cookies (Authorization, Proxy-Authorization, Cookie, Set-Cookie), are
// shown masked.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Shown instead of every hidden text, whatever its length, so that not even the length shows.
inline constexpr std::string_view RXFRAME_MASK = "********";

// Appends text to shown with every URL password masked; false (shown untouched) when the
// text holds none.
bool RxMaskUrlPasswords(std::string_view text, std::string &shown);

// Appends text to shown with the value masked when text is a header line whose value is
// secret; false (shown untouched) for any other text.
bool RxMaskSecretHeader(std::string_view text, std::string &shown);

// A text as a trace line may show it: the text itself, or a masked copy when it holds a
// URL password or is a secret header line (the mask alone when no copy can be made).
class RxShownText {
 public:
  RxShownText(const char *text, size_t length) noexcept;
  RxShownText(const RxShownText &) = delete;
  RxShownText &operator=(const RxShownText &) = delete;

  const char *data() const noexcept { return text_.data(); }
  size_t size() const noexcept { return text_.size(); }
  // For "%.*s".
  int length() const noexcept { return static_cast<int>(text_.size() > 0x7fffffff ? 0x7fffffff : text_.size()); }

 private:
  std::string masked_;
  std::string_view text_;
};
