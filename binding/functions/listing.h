// Listing names for CurlVariable: as one text, or into a stem under the constant prefix.
#pragma once

#include "rxframe.h"

#include <string>
#include <vector>

namespace listing {

// The entries of a name table: NAME, or NAME:REPLACEMENT for a deprecated row, up to the
// first row without a name.
template <typename Row, size_t N>
std::vector<std::string> Entries(const Row (&rows)[N]) {
  std::vector<std::string> entries;
  for (const Row &row : rows) {
    if (row.name.empty()) break;
    std::string entry(row.name);
    if (!row.replacement.empty()) entry.append(":").append(row.replacement);
    entries.push_back(std::move(entry));
  }
  return entries;
}

// "ENTRY ENTRY ... " with a blank after every entry.
int AsText(GlobalData *gd, PRXSTRING result, const std::vector<std::string> &entries) noexcept;

// Sets <prefix><stem>1 ... <prefix><stem>n to the entries and <prefix><stem>0 to n.
int IntoStem(GlobalData *gd, PRXSTRING result, const std::vector<std::string> &entries, const RXSTRING &stem) noexcept;

}  // namespace listing
