// The options of CurlSetopt: the option table, the named values some options take, and
// how a row is found by name.
#pragma once

#include "name_lookup.h"
#include "rxframe.h"

#include <curl/curl.h>

#include <cstdint>
#include <iterator>
#include <string_view>

// How CurlSetopt converts an option's value (the codes are the described kind numbers).
enum OptionKind : int {
  LARIATOPT_STRING = 1,
  LARIATOPT_LIST = 2,
  LARIATOPT_LONG = 3,
  LARIATOPT_OUTFILE = 4,
  LARIATOPT_INFILE = 5,
  LARIATOPT_BOOL = 6,
  LARIATOPT_POST_DATA = 8,
  LARIATOPT_POST_FIELDS = 9,
  LARIATOPT_OUTSTEM = 10,
  LARIATOPT_HEADERSTEM = 11,
  LARIATOPT_PROXYTYPE = 12,
  LARIATOPT_HTTPVERSION = 13,
  LARIATOPT_NETRC = 14,
  LARIATOPT_TIMECOND = 15,
  LARIATOPT_IPRESOLVE = 16,
  LARIATOPT_AUTH = 18,
  LARIATOPT_LARGE = 19,
  LARIATOPT_USESSL = 21,
  LARIATOPT_FTPSSLAUTH = 22,
  LARIATOPT_HTTPPOST_FORM = 23,
  LARIATOPT_FTPSSLCCC = 24,
  LARIATOPT_INFILENAME = 25,
  LARIATOPT_SSHAUTH = 26,
  LARIATOPT_FTP_CREATE_DIR = 27,
  LARIATOPT_RTSPREQUEST = 28,
  LARIATOPT_PROTOCOLS = 29,
  LARIATOPT_GSSAPI_DELEGATION = 30,
  LARIATOPT_SSLOPTIONS = 31,
  LARIATOPT_POSTREDIR = 32,
  LARIATOPT_TLSAUTH = 33,
  LARIATOPT_INSTEM = 34,
  LARIATOPT_ERRFILE = 35,
  // Options that no row of the table handles, reached by libcurl's own name and set as
  // libcurl's type for the option says (curl_options.h).
  LARIATOPT_CURL_LONG = 101,        // a whole number, or the named values of the option's kind
  LARIATOPT_CURL_OFF_T = 102,       // a 64-bit whole number
  LARIATOPT_CURL_STRING = 103,      // a text; the empty text resets the option
  LARIATOPT_CURL_SLIST = 104,       // a stem of lines
  LARIATOPT_CURL_BLOB = 105,        // the value's bytes
  LARIATOPT_CURL_UNSETTABLE = 106,  // an object, data pointer or function: no REXX value is one
  LARIATOPT_CURL_ROUTINE = 107,     // a function of libcurl's that a routine of the program's is
  LARIATOPT_CURL_BODY = 108,        // a text with its length as the request body, copied by libcurl
  LARIATOPT_CURL_BODY_SIZE = 109,   // the request body's size: bound to a body the transfer holds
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
