// Finding a row of a name table by the name a REXX program gave, in full or abbreviated,
// and the warning for a deprecated name.
#pragma once

#include "arguments.h"
#include "rxframe.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// A name's first character in upper case (NUL for the empty name): rows whose initial
// differs are passed over without comparing the rest.
constexpr char FoldedInitial(std::string_view name) noexcept {
  const char c = name.empty() ? '\0' : name.front();
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The rows of a table grouped by the folded initials of their names, each group in the
// table's order, the rows from the closing one on left out: a lookup compares only the
// rows that share its initial.
template <size_t N>
struct InitialIndex {
  uint16_t rows[N];
  uint16_t start[257];  // the rows of initial c are rows[start[c]] to rows[start[c + 1] - 1]
};

template <typename Row, size_t N>
consteval InitialIndex<N> IndexByInitial(const Row (&rows)[N]) {
  static_assert(N < 65536, "row positions fit 16 bits");
  InitialIndex<N> index{};
  size_t count = 0;
  while (count < N && !rows[count].name.empty()) ++count;
  size_t next = 0;
  for (unsigned c = 0; c < 256; ++c) {
    index.start[c] = static_cast<uint16_t>(next);
    for (size_t row = 0; row < count; ++row)
      if (static_cast<unsigned char>(FoldedInitial(rows[row].name)) == c)
        index.rows[next++] = static_cast<uint16_t>(row);
  }
  index.start[256] = static_cast<uint16_t>(next);
  return index;
}

// The given name among the rows next() yields in the table's order (null ends them),
// case-insensitively: a row whose whole name it is wins wherever that row stands;
// otherwise the first row whose name begins with it. Only rows that fit are considered.
// Looking for the exact name first keeps a row reachable when a longer name that begins
// with it stands before it.
template <typename Row, typename Next, typename Fits>
const Row *FindNamedRowOf(GlobalData *gd, std::string_view given, Next next, Fits fits) noexcept {
  const Row *first_extending = nullptr;
  const char initial = FoldedInitial(given);
  while (const Row *row = next()) {
    if (given.size() > row->name.size() || (initial && FoldedInitial(row->name) != initial) || !fits(*row)) continue;
    if (RxCompareNoCase(gd, row->name.data(), given.data(), static_cast<int>(given.size())) != 0) continue;
    if (row->name.size() == given.size()) return row;
    if (!first_extending) first_extending = row;
  }
  return first_extending;
}

// The same among the rows of a table up to a row without a name.
template <typename Row, size_t N, typename Fits>
const Row *FindNamedRow(GlobalData *gd, const Row (&rows)[N], std::string_view given, Fits fits) noexcept {
  size_t i = 0;
  auto next = [&rows, &i]() noexcept { return i < N && !rows[i].name.empty() ? &rows[i++] : nullptr; };
  return FindNamedRowOf<Row>(gd, given, next, fits);
}

template <typename Row, size_t N>
const Row *FindNamedRow(GlobalData *gd, const Row (&rows)[N], std::string_view given) noexcept {
  return FindNamedRow(gd, rows, given, [](const Row &) { return true; });
}

// The same through the table's index by initial. An empty name, or one that begins with
// a NUL byte, has no initial and is looked for among all rows.
template <typename Row, size_t N, typename Fits>
const Row *FindNamedRow(GlobalData *gd, const Row (&rows)[N], const InitialIndex<N> &index, std::string_view given,
                        Fits fits) noexcept {
  const auto initial = static_cast<unsigned char>(FoldedInitial(given));
  if (!initial) return FindNamedRow(gd, rows, given, fits);
  size_t i = index.start[initial];
  const size_t end = index.start[initial + 1];
  auto next = [&rows, &index, &i, end]() noexcept { return i < end ? &rows[index.rows[i++]] : nullptr; };
  return FindNamedRowOf<Row>(gd, given, next, fits);
}

template <typename Row, size_t N>
const Row *FindNamedRow(GlobalData *gd, const Row (&rows)[N], const InitialIndex<N> &index,
                        std::string_view given) noexcept {
  return FindNamedRow(gd, rows, index, given, [](const Row &) { return true; });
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
