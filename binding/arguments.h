// The arguments of a package function as the binding reads them. An argument may be
// omitted (no string at all) or empty; past the count it does not exist.
#pragma once

#include "errors.h"
#include "rxframe.h"

#include <new>
#include <optional>
#include <string>
#include <string_view>

// The counted text of an argument; an omitted argument is the empty text (whose data is
// never null, so that it can be traced with "%.*s").
inline std::string_view ArgumentText(const RXSTRING &arg) noexcept {
  return arg.strptr ? std::string_view(arg.strptr, arg.strlength) : std::string_view("");
}

// Whether an argument holds at least one byte.
inline bool HasText(const RXSTRING &arg) noexcept { return RXSTRLEN(arg) > 0; }
inline bool HasText(const RXSTRING *arg) noexcept { return arg && HasText(*arg); }

// Whether argument index was given at all (not omitted, not past the count).
inline bool IsGiven(ULONG argc, PRXSTRING argv, ULONG index) noexcept { return index < argc && argv[index].strptr; }

// Whether argument index was given with at least one byte.
inline bool HasText(ULONG argc, PRXSTRING argv, ULONG index) noexcept { return index < argc && HasText(argv[index]); }

// Whether an argument holds a NUL byte, which would end it early where it is passed as
// a C string.
inline bool HoldsNul(const RXSTRING &arg) noexcept { return ArgumentText(arg).find('\0') != std::string_view::npos; }

// The argument as libcurl takes an optional text: null when empty or omitted.
inline const char *TextOrNull(const RXSTRING &arg) noexcept { return HasText(arg) ? arg.strptr : nullptr; }

// The argument as a terminated text, for a C interface; nullopt (error 4 raised) when no
// memory is left.
inline std::optional<std::string> TerminatedCopy(GlobalData *gd, const RXSTRING &arg) noexcept {
  try {
    return std::string(ArgumentText(arg));
  } catch (const std::bad_alloc &) {
    LARIAT_RAISE(gd, Error::NoMemory);
    return std::nullopt;
  }
}
