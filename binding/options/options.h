// The options of CurlSetopt: the option table, the named values some options take, and
// how a row is found by name.
#pragma once

#include "name_lookup.h"
#include "rxframe.h"

#include <curl/curl.h>

#include <cstdint>
#include <iterator>
#include <string_view>

// How CurlSetopt converts an option's value (option_kinds.def).
enum OptionKind : int {
#define LARIAT_OPTION_KIND(name, number) name = number,
#include "option_kinds.def"
#undef LARIAT_OPTION_KIND
};

// Every kind, in the order of option_kinds.def.
inline constexpr OptionKind kEveryOptionKind[] = {
#define LARIAT_OPTION_KIND(name, number) name,
#include "option_kinds.def"
#undef LARIAT_OPTION_KIND
};

// Whether an option's value may appear in a trace line.
enum class Secrecy : bool { Shown, Secret };

// What libcurl reads for an option whose libcurl type differs from what its kind makes.
enum class LibcurlValue : uint8_t {
  ByKind,
  EnableFlag,   // a long 1, whatever text the row keeps
  MimeHandle,   // the curl_mime * that the value numbers
  KeptPointer,  // the text itself, which libcurl keeps instead of copying
};

struct OptionEntry {
  std::string_view name;  // empty in the closing row
  CURLoption option;
  OptionKind kind;
  std::string_view replacement;  // empty unless the name is deprecated
  Secrecy secrecy = Secrecy::Shown;
  LibcurlValue passes = LibcurlValue::ByKind;
  OptionKind values = OptionKind{};  // LARIATOPT_CURL_LONG: the kind of its named values, if any
};

// Names are string literals, so a name's data() is also a terminated text.
struct OptionValueEntry {
  std::string_view name;  // empty in the closing row
  int32_t value;
  OptionKind kind;
  std::string_view replacement;
};

struct LargeVariant {
  CURLoption option;
  CURLoption large;
};

#include "option_table.h"

// A row's position, found by its name while compiling; a name that is no row does not compile.
consteval size_t OptionRow(std::string_view name) {
  for (size_t row = 0; row < std::size(kOptionTable); ++row)
    if (kOptionTable[row].name == name) return row;
  throw "no option row of that name";
}

static_assert(std::size(kOptionTable) == 174, "173 options and the closing row");
static_assert(kOptionTable[std::size(kOptionTable) - 1].name.empty(), "the closing row has no name");
// Abbreviations select the first row that begins with them, so the order is the interface.
static_assert(OptionRow("ACCEPTENCODING") == 0 && OptionRow("POST301") < OptionRow("PORT") &&
              OptionRow("XOAUTH2BEARER") == 172);
static_assert(std::size(kOptionValueTable) == 135, "101 described named values, 33 added since, the closing row");

inline constexpr InitialIndex kOptionIndex = IndexByInitial(kOptionTable);
inline constexpr InitialIndex kOptionValueIndex = IndexByInitial(kOptionValueTable);

inline const OptionEntry *FindOption(GlobalData *gd, std::string_view name) noexcept {
  return FindNamedRow(gd, kOptionTable, kOptionIndex, name);
}

inline const OptionValueEntry *FindOptionValue(GlobalData *gd, OptionKind kind, std::string_view name) noexcept {
  return FindNamedRow(gd, kOptionValueTable, kOptionValueIndex, name,
                      [kind](const OptionValueEntry &row) { return row.kind == kind; });
}

// The option a 64-bit value is set with.
constexpr CURLoption LargeOption(CURLoption option) noexcept {
  for (const LargeVariant &variant : kLargeVariants)
    if (variant.option == option) return variant.large;
  return option;
}
