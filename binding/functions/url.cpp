// URLs as data: parsing, building and resolving URLs and making query strings with
// libcurl's own URL parser, so that a URL made here is read the same way by a transfer.
// A part libcurl reports absent is an unset stem element, one it reports empty an empty
// one; CurlUrlGet gives the empty string for both.
#include "arguments.h"
#include "errors.h"
#include "functions.h"
#include "name_lookup.h"
#include "stems.h"

#include <curl/curl.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace {

struct UrlPartRow {
  std::string_view name;
  CURLUPart part;
};

// The parts in the order CurlUrlParse sets them; CurlUrlBuild reads all but the last.
constexpr UrlPartRow kUrlParts[] = {
    {"SCHEME", CURLUPART_SCHEME},     {"USER", CURLUPART_USER}, {"PASSWORD", CURLUPART_PASSWORD},
    {"OPTIONS", CURLUPART_OPTIONS},   {"HOST", CURLUPART_HOST}, {"ZONEID", CURLUPART_ZONEID},
    {"PORT", CURLUPART_PORT},         {"PATH", CURLUPART_PATH}, {"QUERY", CURLUPART_QUERY},
    {"FRAGMENT", CURLUPART_FRAGMENT}, {"URL", CURLUPART_URL},
};
constexpr size_t kWholeUrl = std::size(kUrlParts) - 1;
static_assert(kUrlParts[kWholeUrl].part == CURLUPART_URL, "the whole URL is the last row");

struct UrlFlagRow {
  std::string_view name;
  unsigned int flag;
};

constexpr UrlFlagRow kUrlFlags[] = {
    {"DEFAULT_PORT", CURLU_DEFAULT_PORT},
    {"NO_DEFAULT_PORT", CURLU_NO_DEFAULT_PORT},
    {"DEFAULT_SCHEME", CURLU_DEFAULT_SCHEME},
    {"NON_SUPPORT_SCHEME", CURLU_NON_SUPPORT_SCHEME},
    {"PATH_AS_IS", CURLU_PATH_AS_IS},
    {"DISALLOW_USER", CURLU_DISALLOW_USER},
    {"URLDECODE", CURLU_URLDECODE},
    {"URLENCODE", CURLU_URLENCODE},
    {"GUESS_SCHEME", CURLU_GUESS_SCHEME},
    {"NO_AUTHORITY", CURLU_NO_AUTHORITY},
    {"ALLOW_SPACE", CURLU_ALLOW_SPACE},
#ifdef CURLU_PUNYCODE
    {"PUNYCODE", CURLU_PUNYCODE},
#endif
};

// libcurl's URL error codes by name, from 0 on.
constexpr std::string_view kUrlErrorNames[] = {
    "CURLUE_OK",
    "CURLUE_BAD_HANDLE",
    "CURLUE_BAD_PARTPOINTER",
    "CURLUE_MALFORMED_INPUT",
    "CURLUE_BAD_PORT_NUMBER",
    "CURLUE_UNSUPPORTED_SCHEME",
    "CURLUE_URLDECODE",
    "CURLUE_OUT_OF_MEMORY",
    "CURLUE_USER_NOT_ALLOWED",
    "CURLUE_UNKNOWN_PART",
    "CURLUE_NO_SCHEME",
    "CURLUE_NO_USER",
    "CURLUE_NO_PASSWORD",
    "CURLUE_NO_OPTIONS",
    "CURLUE_NO_HOST",
    "CURLUE_NO_PORT",
    "CURLUE_NO_QUERY",
    "CURLUE_NO_FRAGMENT",
    "CURLUE_NO_ZONEID",
    "CURLUE_BAD_FILE_URL",
    "CURLUE_BAD_FRAGMENT",
    "CURLUE_BAD_HOSTNAME",
    "CURLUE_BAD_IPV6",
    "CURLUE_BAD_LOGIN",
    "CURLUE_BAD_PASSWORD",
    "CURLUE_BAD_PATH",
    "CURLUE_BAD_QUERY",
    "CURLUE_BAD_SCHEME",
    "CURLUE_BAD_SLASHES",
    "CURLUE_BAD_USER",
    "CURLUE_LACKS_IDN",
};
static_assert(std::size(kUrlErrorNames) == CURLUE_LACKS_IDN + 1 && CURLUE_NO_HOST == 14 && CURLUE_BAD_PATH == 25,
              "one name per code, in the order of the codes");

struct UrlCleanup {
  void operator()(CURLU *url) const noexcept { curl_url_cleanup(url); }
};
using Url = std::unique_ptr<CURLU, UrlCleanup>;

struct CurlFree {
  void operator()(char *text) const noexcept { curl_free(text); }
};
using CurlText = std::unique_ptr<char, CurlFree>;

int ReturnEmpty(GlobalData *gd, PRXSTRING result) noexcept { return RxReturnString(gd, result, ""); }

// Internal error 23, naming libcurl's code and its message.
void RaiseRefused(GlobalData *gd, CURLUcode code) noexcept {
  const auto index = static_cast<size_t>(code);
  char named[LARIAT_ERROR_MESSAGE_SIZE];
  if (index < std::size(kUrlErrorNames))
    std::snprintf(named, sizeof named, "%.*s (%s)", static_cast<int>(kUrlErrorNames[index].size()),
                  kUrlErrorNames[index].data(), curl_url_strerror(code));
  else
    std::snprintf(named, sizeof named, "CURLUE_%d (%s)", static_cast<int>(code), curl_url_strerror(code));
  LARIAT_RAISE_NAMED(gd, Error::UrlRefused, named);
}

// Whether libcurl's answer to a get is that the URL has no such part.
constexpr bool IsAbsent(CURLUcode code) noexcept {
  return (code >= CURLUE_NO_SCHEME && code <= CURLUE_NO_ZONEID) || code == CURLUE_NO_HOST;
}

// The flags words of an optional argument: libcurl's CURLU_ names, with or without the
// prefix, in any case. Null, with error 3 naming the word, for one that is none.
std::optional<unsigned int> ReadFlags(GlobalData *gd, ULONG argc, PRXSTRING argv, ULONG index) noexcept {
  unsigned int flags = 0;
  std::string_view words = index < argc ? ArgumentText(argv[index]) : std::string_view();
  constexpr std::string_view kBlanks = " \t";
  constexpr std::string_view kPrefix = "CURLU_";
  while (true) {
    const size_t start = words.find_first_not_of(kBlanks);
    if (start == std::string_view::npos) return flags;
    words.remove_prefix(start);
    const std::string_view word = words.substr(0, words.find_first_of(kBlanks));
    words.remove_prefix(word.size());
    std::string_view name = word;
    if (name.size() > kPrefix.size() &&
        RxCompareNoCase(gd, name.data(), kPrefix.data(), static_cast<int>(kPrefix.size())) == 0)
      name.remove_prefix(kPrefix.size());
    const UrlFlagRow *row = FindFullNamedRow(gd, kUrlFlags, name);
    if (!row) {
      LARIAT_RAISE_NAMED(gd, Error::InvalidOption, word);
      return std::nullopt;
    }
    flags |= row->flag;
  }
}

// The text of an argument as libcurl takes it, NUL-ended; null, with the error raised, for
// one that holds a NUL byte.
std::optional<std::string> UrlText(GlobalData *gd, Function function, const RXSTRING &arg) {
  if (HoldsNul(arg)) {
    LARIAT_RAISE_NUL(gd, RowOf(function).name);
    return std::nullopt;
  }
  return std::string(ArgumentText(arg));
}

// A URL handle holding text; null, with the error raised, when libcurl refuses it.
Url ParsedUrl(GlobalData *gd, const std::string &text, unsigned int flags) noexcept {
  Url url(curl_url());
  if (!url) {
    LARIAT_RAISE(gd, Error::NoMemory);
    return url;
  }
  if (CURLUcode code = curl_url_set(url.get(), CURLUPART_URL, text.c_str(), flags); code != CURLUE_OK) {
    RaiseRefused(gd, code);
    url.reset();
  }
  return url;
}

// One part of a URL: its text, or none when libcurl reports it absent. False, with the
// error raised, when libcurl cannot give it; a whole URL lacking a part it needs is one
// libcurl cannot give.
bool GetPart(GlobalData *gd, CURLU *url, CURLUPart part, unsigned int flags, CurlText *text) noexcept {
  char *got = nullptr;
  const CURLUcode code = curl_url_get(url, part, &got, flags);
  text->reset(got);
  if (code == CURLUE_OK || (part != CURLUPART_URL && IsAbsent(code))) return true;
  RaiseRefused(gd, code);
  return false;
}

int ReturnPart(GlobalData *gd, CURLU *url, CURLUPart part, unsigned int flags, PRXSTRING result) noexcept {
  CurlText text;
  if (!GetPart(gd, url, part, flags, &text)) return ReturnEmpty(gd, result);
  return RxReturnString(gd, result, text ? text.get() : "");
}

// libcurl converts a host to punycode from the encoding of the thread's locale, and the
// interpreter runs in the C locale: while the flag is given, this thread alone reads its
// texts as UTF-8.
class Utf8Locale {
 public:
  explicit Utf8Locale(unsigned int flags) noexcept {
#ifdef CURLU_PUNYCODE
    if (flags & CURLU_PUNYCODE) utf8_ = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
#endif
    if (utf8_) previous_ = uselocale(utf8_);
  }
  ~Utf8Locale() {
    if (!utf8_) return;
    uselocale(previous_);
    freelocale(utf8_);
  }
  Utf8Locale(const Utf8Locale &) = delete;
  Utf8Locale &operator=(const Utf8Locale &) = delete;

 private:
  locale_t utf8_ = nullptr;
  locale_t previous_ = nullptr;
};

// Calls body(gd, flags) after the prologue, with the flags of argument flags_index read,
// and answers a failed allocation with error 4.
template <typename Body>
int UrlFunction(Function function, ULONG argc, PRXSTRING argv, PRXSTRING result, ULONG flags_index,
                Body body) noexcept {
  GlobalData *gd = BeginCurlFunction(function, argc, argv);
  if (!gd) return 1;
  const std::optional<unsigned int> flags = ReadFlags(gd, argc, argv, flags_index);
  if (!flags) return ReturnEmpty(gd, result);
  const Utf8Locale locale(*flags);
  try {
    return body(gd, *flags);
  } catch (...) {
    LARIAT_RAISE(gd, Error::NoMemory);
    return ReturnEmpty(gd, result);
  }
}

// Sets stem.NAME to each part (drops it for an absent one), all parts fetched first so
// that a part libcurl cannot give leaves the stem as it was.
int SetParts(GlobalData *gd, CURLU *url, std::string_view stem, unsigned int flags, PRXSTRING result) {
  CurlText texts[std::size(kUrlParts)];
  for (size_t i = 0; i < std::size(kUrlParts); ++i)
    if (!GetPart(gd, url, kUrlParts[i].part, flags, &texts[i])) return ReturnEmpty(gd, result);
  std::string name;
  bool lost = false;
  for (size_t i = 0; i < std::size(kUrlParts); ++i) {
    name.assign(stem).append(kUrlParts[i].name);
    if (const char *text = texts[i].get())
      lost |= SetRexxVariable(gd, name.data(), name.size(), text, std::strlen(text)) != 0;
    else if (StemElement(gd, name).ok())  // dropping an unset variable would trace a failure
      DropRexxVariable(gd, name.data(), name.size());
  }
  if (lost) LARIAT_RAISE(gd, Error::InvalidStem);
  return ReturnEmpty(gd, result);
}

// Sets every part that stem.NAME gives a value to. An empty part is set as it is:
// libcurl would make an encoded empty text no part at all.
bool SetPartsFromStem(GlobalData *gd, CURLU *url, std::string_view stem, unsigned int flags) {
  std::string name;
  for (size_t i = 0; i < kWholeUrl; ++i) {
    name.assign(stem).append(kUrlParts[i].name);
    const StemElement element(gd, name);
    if (!element.ok()) continue;
    if (element.view().find('\0') != std::string_view::npos) {
      LARIAT_RAISE_NUL(gd, name);
      return false;
    }
    const unsigned int used = element.length() ? flags : flags & ~CURLU_URLENCODE;
    if (CURLUcode code = curl_url_set(url, kUrlParts[i].part, element.text(), used); code != CURLUE_OK) {
      RaiseRefused(gd, code);
      return false;
    }
  }
  return true;
}

// The reference resolved against base as libcurl resolves a redirect, but for two
// references where libcurl departs from RFC 3986: the empty one gives the base without
// its fragment, and one of a fragment alone gives the base with that fragment (libcurl
// gives the base's directory in both).
Url Resolved(GlobalData *gd, const std::string &base, const std::string &reference, unsigned int flags) {
  Url url = ParsedUrl(gd, base, flags);
  if (!url) return url;
  if (reference.empty()) {
    curl_url_set(url.get(), CURLUPART_FRAGMENT, nullptr, 0);
    return url;
  }
  Url resolved(curl_url_dup(url.get()));
  if (!resolved) {
    LARIAT_RAISE(gd, Error::NoMemory);
    return resolved;
  }
  if (CURLUcode code = curl_url_set(resolved.get(), CURLUPART_URL, reference.c_str(), flags); code != CURLUE_OK) {
    RaiseRefused(gd, code);
    return nullptr;
  }
  if (reference.front() != '#') return resolved;
  // libcurl has checked the fragment as part of a URL: only its place is mended.
  CurlText fragment;
  if (!GetPart(gd, resolved.get(), CURLUPART_FRAGMENT, 0, &fragment)) return nullptr;
  if (CURLUcode code = curl_url_set(url.get(), CURLUPART_FRAGMENT, fragment.get(), 0); code != CURLUE_OK) {
    RaiseRefused(gd, code);
    return nullptr;
  }
  return url;
}

// The query piece of one name=value element, encoded by libcurl; an empty element is an
// empty piece (libcurl 7.88 cannot append the empty text).
bool AppendQueryPiece(GlobalData *gd, CURLU *url, const StemElement &element, std::string *query) {
  if (!element.length()) return true;
  curl_url_set(url, CURLUPART_QUERY, nullptr, 0);
  if (CURLUcode code = curl_url_set(url, CURLUPART_QUERY, element.text(), CURLU_URLENCODE | CURLU_APPENDQUERY);
      code != CURLUE_OK) {
    RaiseRefused(gd, code);
    return false;
  }
  CurlText piece;
  if (!GetPart(gd, url, CURLUPART_QUERY, 0, &piece)) return false;
  if (piece) query->append(piece.get());
  return true;
}

}  // namespace

LARIAT_FUNCTION(CurlUrlParse) {
  return UrlFunction(Function::CurlUrlParse, argc, argv, result, 2, [&](GlobalData *gd, unsigned int flags) {
    if (!RxIsStemName(argv[1])) return LARIAT_RAISE(gd, Error::InvalidStem), ReturnEmpty(gd, result);
    const std::optional<std::string> text = UrlText(gd, Function::CurlUrlParse, argv[0]);
    const Url url = text ? ParsedUrl(gd, *text, flags) : nullptr;
    if (!url) return ReturnEmpty(gd, result);
    return SetParts(gd, url.get(), ArgumentText(argv[1]), flags, result);
  });
}

LARIAT_FUNCTION(CurlUrlGet) {
  return UrlFunction(Function::CurlUrlGet, argc, argv, result, 2, [&](GlobalData *gd, unsigned int flags) {
    const UrlPartRow *part = FindFullNamedRow(gd, kUrlParts, ArgumentText(argv[1]));
    if (!part) return LARIAT_RAISE_NAMED(gd, Error::InvalidOption, ArgumentText(argv[1])), ReturnEmpty(gd, result);
    const std::optional<std::string> text = UrlText(gd, Function::CurlUrlGet, argv[0]);
    const Url url = text ? ParsedUrl(gd, *text, flags) : nullptr;
    if (!url) return ReturnEmpty(gd, result);
    return ReturnPart(gd, url.get(), part->part, flags, result);
  });
}

LARIAT_FUNCTION(CurlUrlBuild) {
  return UrlFunction(Function::CurlUrlBuild, argc, argv, result, 1, [&](GlobalData *gd, unsigned int flags) {
    if (!RxIsStemName(argv[0])) return LARIAT_RAISE(gd, Error::InvalidStem), ReturnEmpty(gd, result);
    const Url url(curl_url());
    if (!url) return LARIAT_RAISE(gd, Error::NoMemory), ReturnEmpty(gd, result);
    if (!SetPartsFromStem(gd, url.get(), ArgumentText(argv[0]), flags)) return ReturnEmpty(gd, result);
    return ReturnPart(gd, url.get(), CURLUPART_URL, flags, result);
  });
}

LARIAT_FUNCTION(CurlUrlResolve) {
  return UrlFunction(Function::CurlUrlResolve, argc, argv, result, 2, [&](GlobalData *gd, unsigned int flags) {
    const std::optional<std::string> base = UrlText(gd, Function::CurlUrlResolve, argv[0]);
    const std::optional<std::string> reference = base ? UrlText(gd, Function::CurlUrlResolve, argv[1]) : std::nullopt;
    const Url url = reference ? Resolved(gd, *base, *reference, flags) : nullptr;
    if (!url) return ReturnEmpty(gd, result);
    return ReturnPart(gd, url.get(), CURLUPART_URL, flags, result);
  });
}

// Takes no flags: the encoding is that of libcurl's query appending.
LARIAT_FUNCTION(CurlUrlQuery) {
  return UrlFunction(Function::CurlUrlQuery, argc, argv, result, 1, [&](GlobalData *gd, unsigned int) {
    const RXSTRING &stem = argv[0];
    const long count = RxIsStemName(stem) ? StemCount(gd, ArgumentText(stem)) : -1;
    if (count < 0) return LARIAT_RAISE(gd, Error::InvalidStem), ReturnEmpty(gd, result);
    const Url url(curl_url());
    if (!url) return LARIAT_RAISE(gd, Error::NoMemory), ReturnEmpty(gd, result);
    std::string query;
    for (long i = 1; i <= count; ++i) {
      const StemElement element(gd, ArgumentText(stem), i);
      if (!element.ok()) return LARIAT_RAISE(gd, Error::InvalidStem), ReturnEmpty(gd, result);
      if (element.view().find('\0') != std::string_view::npos)
        return LARIAT_RAISE_NUL(gd, std::string(ArgumentText(stem)).append(std::to_string(i))), ReturnEmpty(gd, result);
      if (i > 1) query.push_back('&');
      if (!AppendQueryPiece(gd, url.get(), element, &query)) return ReturnEmpty(gd, result);
    }
    return RxReturnDataAndFree(gd, result, query.data(), query.size(), 0);
  });
}
