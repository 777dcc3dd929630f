// Finding a row of a name table by the name a REXX program gave, in full or abbreviated,
// and the warning for a deprecated name.
#pragma once

#include "arguments.h"
#include "rxframe.h"

#include <string_view>

// A name's first character in upper case (NUL for the empty name): rows whose initial
// differs are passed over without comparing the rest.
constexpr char FoldedInitial(std::string_view name) noexcept {
  const char c = name.empty() ? '\0' : name.front();
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The given name, case-insensitively: a row whose whole name it is wins wherever that row
// stands; otherwise the first row whose name begins with it. Only rows that fit are
// considered, and a row without a name ends the table. Looking for the exact name first
// keeps a row reachable when a longer name that begins with it stands before it.
template <typename Row, size_t N, typename Fits>
const Row *FindNamedRow(GlobalData *gd, const Row (&rows)[N], std::string_view given, Fits fits) noexcept {
  const Row *first_extending = nullptr;
  const char initial = FoldedInitial(given);
  for (const Row &row : rows) {
    if (row.name.empty()) break;
    if (given.size() > row.name.size() || (initial && FoldedInitial(row.name) != initial) || !fits(row)) continue;
    if (RxCompareNoCase(gd, row.name.data(), given.data(), static_cast<int>(given.size())) != 0) continue;
    if (row.name.size() == given.size()) return &row;
    if (!first_extending) first_extending = &row;
  }
  return first_extending;
}

template <typename Row, size_t N>
const Row *FindNamedRow(GlobalData *gd, const Row (&rows)[N], std::string_view given) noexcept {
  return FindNamedRow(gd, rows, given, [](const Row &) { return true; });
}

// The row whose whole name the given name is, case-insensitively; null for none.
template <typename Row, size_t N>
const Row *FindFullNamedRow(GlobalData *gd, const Row (&rows)[N], std::string_view given) noexcept {
  for (const Row &row : rows) {
    if (row.name.empty()) break;
    if (row.name.size() == given.size() && FoldedInitial(row.name) == FoldedInitial(given) &&
        RxCompareNoCase(gd, row.name.data(), given.data(), static_cast<int>(given.size())) == 0)
      return &row;
  }
  return nullptr;
}

// The name without a leading prefix of libcurl's ("CURLMOPT_"), in any case.
inline std::string_view WithoutPrefix(GlobalData *gd, std::string_view name, std::string_view prefix) noexcept {
  if (name.size() > prefix.size() &&
      RxCompareNoCase(gd, name.data(), prefix.data(), static_cast<int>(prefix.size())) == 0)
    name.remove_prefix(prefix.size());
  return name;
}

// Writes to standard error that the name of a row of the kind ("option", "sub-option",
// "info option") is deprecated, and which name replaces it.
void WarnDeprecated(const char *kind, std::string_view name, std::string_view replacement) noexcept;
