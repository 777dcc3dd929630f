// What each kind of option is, one row per kind of option_kinds.def: the setter that
// converts its value, the way back to libcurl's default, how it takes a NUL byte in the value, the kind LISTCURLOPT
// names for it, and the types of libcurl's options that are set as this kind.
#pragma once

#include "options.h"
#include "set_values.h"
#include "setopt.h"
#include "unsetopt.h"

#include <curl/curl.h>

#include <array>
#include <cstdint>
#include <iterator>
#include <string_view>

// A value with a NUL byte reaches libcurl or the interpreter as a C string for some kinds,
// and would end there: those refuse it, with error 3 naming the option or with error 6 for
// a file name. Numbers, named values and stem names refuse it by their own checks; the
// bodies (stems joined, input stems, form contents) keep it.
enum class NulByte : uint8_t { Kept, Refused, RefusedInFileName };

// libcurl's option types (curl_easyoption::type) as bits.
constexpr unsigned TypeBit(curl_easytype type) noexcept { return 1u << type; }

struct OptionKindRow {
  OptionKind kind;
  OptionSetter set;
  OptionUnsetter unset;  // back to libcurl's default (CurlUnsetopt)
  NulByte nul;
  std::string_view listed;  // the kind's name in LISTCURLOPT
  unsigned libcurl_types;   // TypeBit of each libcurl type whose options are of this kind
};

inline constexpr unsigned kNoLibcurlType = 0;

inline constexpr OptionKindRow kOptionKinds[] = {
    {LARIATOPT_STRING, SetString, UnsetTextOption, NulByte::Refused, "STRING", kNoLibcurlType},
    {LARIATOPT_LIST, SetList, UnsetListOption, NulByte::Kept, "SLIST", kNoLibcurlType},
    {LARIATOPT_LONG, SetLong, UnsetNumberOption, NulByte::Kept, "LONG", kNoLibcurlType},
    {LARIATOPT_OUTFILE, SetOutFile, UnsetOutputOption, NulByte::RefusedInFileName, "STRING", kNoLibcurlType},
    {LARIATOPT_INFILE, SetInFile, UnsetUploadOption, NulByte::RefusedInFileName, "STRING", kNoLibcurlType},
    {LARIATOPT_BOOL, SetBool, UnsetNumberOption, NulByte::Kept, "LONG", kNoLibcurlType},
    {LARIATOPT_POST_DATA, SetPostData, UnsetFormOption, NulByte::Kept, "SLIST", kNoLibcurlType},
    {LARIATOPT_POST_FIELDS, SetPostFields, UnsetFieldsOption, NulByte::Kept, "SLIST", kNoLibcurlType},
    {LARIATOPT_OUTSTEM, SetBodyStem, UnsetOutputOption, NulByte::Kept, "STRING", kNoLibcurlType},
    {LARIATOPT_HEADERSTEM, SetHeaderStem, UnsetOutputOption, NulByte::Kept, "STRING", kNoLibcurlType},
    {LARIATOPT_PROXYTYPE, SetNamedValue, UnsetNumberOption, NulByte::Kept, "VALUES", kNoLibcurlType},
    {LARIATOPT_HTTPVERSION, SetNamedValue, UnsetNumberOption, NulByte::Kept, "VALUES", kNoLibcurlType},
    {LARIATOPT_NETRC, SetNamedValue, UnsetNumberOption, NulByte::Kept, "VALUES", kNoLibcurlType},
    {LARIATOPT_TIMECOND, SetNamedValue, UnsetNumberOption, NulByte::Kept, "VALUES", kNoLibcurlType},
    {LARIATOPT_IPRESOLVE, SetNamedValue, UnsetNumberOption, NulByte::Kept, "VALUES", kNoLibcurlType},
    {LARIATOPT_AUTH, SetCombinedValues, UnsetNumberOption, NulByte::Kept, "VALUES", kNoLibcurlType},
    {LARIATOPT_LARGE, SetLarge, UnsetNumberOption, NulByte::Kept, "OFF_T", kNoLibcurlType},
    {LARIATOPT_USESSL, SetCombinedValues, UnsetNumberOption, NulByte::Kept, "VALUES", kNoLibcurlType},
    {LARIATOPT_FTPSSLAUTH, SetCombinedValues, UnsetNumberOption, NulByte::Kept, "VALUES", kNoLibcurlType},
    {LARIATOPT_HTTPPOST_FORM, SetHttpPostForm, UnsetFormOption, NulByte::Kept, "STRING", kNoLibcurlType},
    {LARIATOPT_FTPSSLCCC, SetCombinedValues, UnsetNumberOption, NulByte::Kept, "VALUES", kNoLibcurlType},
    {LARIATOPT_INFILENAME, SetInFileName, UnsetTextOption, NulByte::RefusedInFileName, "STRING", kNoLibcurlType},
    {LARIATOPT_SSHAUTH, SetCombinedValues, UnsetNumberOption, NulByte::Kept, "VALUES", kNoLibcurlType},
    {LARIATOPT_FTP_CREATE_DIR, SetNamedValue, UnsetNumberOption, NulByte::Kept, "VALUES", kNoLibcurlType},
    {LARIATOPT_RTSPREQUEST, SetNamedValue, UnsetNumberOption, NulByte::Kept, "VALUES", kNoLibcurlType},
    {LARIATOPT_PROTOCOLS, SetNamedValue, UnsetNumberOption, NulByte::Kept, "VALUES", kNoLibcurlType},
    {LARIATOPT_GSSAPI_DELEGATION, SetAcceptedValues, UnsetNumberOption, NulByte::Kept, "VALUES", kNoLibcurlType},
    {LARIATOPT_SSLOPTIONS, SetCombinedValues, UnsetNumberOption, NulByte::Kept, "VALUES", kNoLibcurlType},
    {LARIATOPT_POSTREDIR, SetCombinedValues, UnsetNumberOption, NulByte::Kept, "VALUES", kNoLibcurlType},
    {LARIATOPT_TLSAUTH, SetAcceptedValues, UnsetTextOption, NulByte::Kept, "VALUES", kNoLibcurlType},
    {LARIATOPT_INSTEM, SetInStem, UnsetUploadOption, NulByte::Kept, "SLIST", kNoLibcurlType},
    {LARIATOPT_ERRFILE, SetErrFile, UnsetErrFileOption, NulByte::RefusedInFileName, "STRING", kNoLibcurlType},
    {LARIATOPT_CURL_LONG, SetCurlLong, UnsetNumberOption, NulByte::Kept, "LONG",
     TypeBit(CURLOT_LONG) | TypeBit(CURLOT_VALUES)},
    {LARIATOPT_CURL_OFF_T, SetCurlOffT, UnsetNumberOption, NulByte::Kept, "OFF_T", TypeBit(CURLOT_OFF_T)},
    {LARIATOPT_CURL_STRING, SetCurlString, UnsetTextOption, NulByte::Refused, "STRING", TypeBit(CURLOT_STRING)},
    {LARIATOPT_CURL_SLIST, SetList, UnsetListOption, NulByte::Kept, "SLIST", TypeBit(CURLOT_SLIST)},
    {LARIATOPT_CURL_BLOB, SetCurlBlob, UnsetBlobOption, NulByte::Kept, "BLOB", TypeBit(CURLOT_BLOB)},
    {LARIATOPT_CURL_UNSETTABLE, RefuseUnsettable, UnsetUnsettableOption, NulByte::Kept, "UNSETTABLE", kNoLibcurlType},
    {LARIATOPT_CURL_ROUTINE, SetRoutine, UnsetRoutineOption, NulByte::Refused, "ROUTINE", kNoLibcurlType},
    {LARIATOPT_CURL_BODY, SetCopiedPostFields, UnsetFieldsOption, NulByte::Kept, "STRING", kNoLibcurlType},
    {LARIATOPT_CURL_BODY_SIZE, SetBodySize, UnsetBodySizeOption, NulByte::Kept, "OFF_T", kNoLibcurlType},
};

consteval bool EveryKindInPlace() {
  for (size_t i = 0; i < std::size(kOptionKinds); ++i)
    if (kOptionKinds[i].kind != kEveryOptionKind[i]) return false;
  return true;
}
static_assert(std::size(kOptionKinds) == std::size(kEveryOptionKind), "one row for every kind of option_kinds.def");
static_assert(EveryKindInPlace(), "the rows in the order of option_kinds.def");

consteval int LargestKindNumber() {
  int largest = 0;
  for (OptionKind kind : kEveryOptionKind) largest = kind > largest ? kind : largest;
  return largest;
}

// The row of each kind number, made while compiling.
inline constexpr auto kOptionKindPositions = [] {
  std::array<uint8_t, LargestKindNumber() + 1> positions{};
  for (size_t i = 0; i < std::size(kEveryOptionKind); ++i) positions[kEveryOptionKind[i]] = static_cast<uint8_t>(i);
  return positions;
}();

inline const OptionKindRow &KindRow(OptionKind kind) noexcept { return kOptionKinds[kOptionKindPositions[kind]]; }
