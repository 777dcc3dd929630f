// Option, named-value and information lookup by any name: a row found is one whose name
// the given text begins (case-insensitively), the row named in full wins, and nothing is
// found only when no row fits.
#include "fuzz_support.h"
#include "info_table.h"
#include "options.h"

#include <set>
#include <string_view>

namespace {

int Folded(char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

bool Begins(std::string_view name, std::string_view given) {
  if (given.size() > name.size()) return false;
  for (size_t i = 0; i < given.size(); ++i)
    if (Folded(name[i]) != Folded(given[i])) return false;
  return true;
}

template <typename Row, size_t N, typename Fits>
void CheckLookup(const Row *found, const Row (&rows)[N], std::string_view given, Fits fits) {
  const Row *first = nullptr;
  const Row *whole = nullptr;
  for (const Row &row : rows) {
    if (row.name.empty()) break;
    if (!fits(row) || !Begins(row.name, given)) continue;
    if (!first) first = &row;
    if (!whole && row.name.size() == given.size()) whole = &row;
  }
  if (found != (whole ? whole : first)) fuzz::Fail("another row than the one the name gives");
}

const std::set<OptionKind> &ValueKinds() {
  static const std::set<OptionKind> kinds = [] {
    std::set<OptionKind> seen;
    for (const OptionValueEntry &row : kOptionValueTable)
      if (!row.name.empty()) seen.insert(row.kind);
    return seen;
  }();
  return kinds;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  GlobalData *gd = fuzz::Record();
  fuzz::Bytes input(data, size);
  const std::string_view given(input.data() ? input.data() : "", input.size());
  const auto any = [](const auto &) { return true; };
  CheckLookup(FindOption(gd, given), kOptionTable, given, any);
  for (OptionKind kind : ValueKinds())
    CheckLookup(FindOptionValue(gd, kind, given), kOptionValueTable, given,
                [kind](const OptionValueEntry &row) { return row.kind == kind; });
  // A kind without named values finds nothing.
  if (FindOptionValue(gd, LARIATOPT_STRING, given)) fuzz::Fail("a named value for a string option");
  CheckLookup(FindNamedRow(gd, kInfoTable, given, any), kInfoTable, given, any);
  return 0;
}
