// Passwords of URLs are masked in what trace lines show.
#include "redact.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Redact, UrlPasswordsAreMasked) {
  const struct {
    const char *text;
    const char *shown;
  } cases[] = {
      {"http://user:pw@host/path", "http://user:********@host/path"},
      {"ftp://a:b@h and https://c:d@e:443/?q=1", "ftp://a:********@h and https://c:********@e:443/?q=1"},
      {"http://u:p@ss@host/", "http://u:********@host/"},
      {"http://user@host/", "http://user@host/"},
      {"http://host:8080/a@b", "http://host:8080/a@b"},
      {"user:pw@proxy", "user:pw@proxy"},
      {"://:@", "://:********@"},
      {"", ""},
  };
  for (const auto &c : cases) {
    const RxShownText shown(c.text, std::char_traits<char>::length(c.text));
    EXPECT_EQ(std::string(shown.data(), shown.size()), c.shown) << c.text;
  }
}

TEST(Redact, TextWithoutUrlsIsNotCopied) {
  const char text[] = "plain text";
  const RxShownText shown(text, sizeof text - 1);
  EXPECT_EQ(shown.data(), text);
  const RxShownText none(nullptr, 5);
  EXPECT_EQ(none.size(), 0u);
}

}  // namespace
