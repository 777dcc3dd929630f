// Argument count checking, the converters from REXX argument strings to C values, and
// the case-folding helpers used to match keywords.
//
// Integer, pointer, boolean and binary converters read exactly strlength bytes: an
// argument may hold NUL bytes and need not be terminated.
#include "rxframe.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace {

enum class Sign { Accepted, Refused };

// An omitted argument (no string at all) reads as the empty one.
size_t ArgumentLength(const RXSTRING *arg) noexcept { return RXSTRLEN(*arg); }

// Counted text in a message, from the byte at offset on; never read past strlength.
int QuotedLength(const RXSTRING *arg, size_t offset) noexcept {
  size_t rest = ArgumentLength(arg) - offset;
  return rest > INT_MAX ? INT_MAX : static_cast<int>(rest);
}

const char *QuotedText(const RXSTRING *arg, size_t offset) noexcept { return arg->strptr ? arg->strptr + offset : ""; }

int RefuseValue(GlobalData *gd, const char *word, const RXSTRING *arg, size_t offset) noexcept {
  RxTraceError(gd, gd->current_function, "*ERROR* Invalid \"%s\" value of \"%.*s\" in call to \"%s\".", word,
               QuotedLength(arg, offset), QuotedText(arg, offset), gd->current_function);
  return -1;
}

bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// The magnitude wraps silently in the accumulator's width (unsigned, so wrapping is
// defined); the result keeps its low-order bits.
template <typename Accumulator, typename Result>
int ConvertDecimal(GlobalData *gd, const RXSTRING *arg, Result *result, const char *word, Sign sign) noexcept {
  static_assert(std::is_unsigned_v<Accumulator>);
  Accumulator magnitude = 0;
  bool negative = false;
  for (size_t i = 0; i < ArgumentLength(arg); ++i) {
    char c = arg->strptr[i];
    if (IsDigit(c))
      magnitude = static_cast<Accumulator>(magnitude * 10u + static_cast<Accumulator>(c - '0'));
    else if (i == 0 && sign == Sign::Accepted && (c == '-' || c == '+'))
      negative = c == '-';
    else
      return RefuseValue(gd, word, arg, i);
  }
  Accumulator value = negative ? static_cast<Accumulator>(0u - magnitude) : magnitude;
  *result = static_cast<Result>(value);
  return 0;
}

template <typename Result>
int ConvertFloating(GlobalData *gd, const RXSTRING *arg, Result *result, const char *word) noexcept {
  // strtod needs a terminated text; the copy ends at strlength even if the argument does not.
  char local[128];
  size_t length = ArgumentLength(arg);
  char *text = length < sizeof local ? local : static_cast<char *>(std::malloc(length + 1));
  if (!text) return RefuseValue(gd, word, arg, 0);
  if (length) std::memcpy(text, arg->strptr, length);
  text[length] = '\0';
  errno = 0;
  char *end = nullptr;
  Result value = static_cast<Result>(std::strtod(text, &end));
  bool accepted = value != 0 || (errno == 0 && end != text);
  if (text != local) std::free(text);
  if (!accepted) return RefuseValue(gd, word, arg, 0);
  *result = value;
  return 0;
}

// An argument matches a word when it equals the word's leading bytes over its own length.
bool MatchesLeadingPart(const RXSTRING *arg, const char *word) noexcept {
  size_t length = ArgumentLength(arg);
  return length <= std::strlen(word) && (length == 0 || std::memcmp(arg->strptr, word, length) == 0);
}

template <size_t N>
bool MatchesAnyWord(const RXSTRING *arg, const char *const (&words)[N]) noexcept {
  for (const char *word : words)
    if (MatchesLeadingPart(arg, word)) return true;
  return false;
}

}  // namespace

int RxReportArgumentCount(GlobalData *gd, const char *name, int argc, int minimum, int maximum) noexcept {
  if (argc < minimum)
    RxTraceError(gd, gd->current_function, "*ERROR* Not enough parameters in call to \"%s\". Minimum %d", name,
                 minimum);
  else
    RxTraceError(gd, gd->current_function, "*ERROR* Too many parameters in call to \"%s\". Maximum %d", name, maximum);
  return 1;
}

int RxStrToBool(GlobalData *gd, const RXSTRING *arg, int *result) noexcept {
  static constexpr const char *kTrueWords[] = {"YES", "yes", "Y", "y", "ON", "on", "1"};
  static constexpr const char *kFalseWords[] = {"NO", "no", "N", "n", "OFF", "off", "0"};
  if (MatchesAnyWord(arg, kTrueWords)) {
    *result = 1;
    return 0;
  }
  if (MatchesAnyWord(arg, kFalseWords)) {
    *result = 0;
    return 0;
  }
  return RefuseValue(gd, "bool", arg, 0);
}

int RxStrToInt(GlobalData *gd, const RXSTRING *arg, int32_t *result) noexcept {
  return ConvertDecimal<uint32_t>(gd, arg, result, "int", Sign::Accepted);
}

int RxStrToShort(GlobalData *gd, const RXSTRING *arg, int16_t *result) noexcept {
  return ConvertDecimal<uint32_t>(gd, arg, result, "short", Sign::Accepted);
}

int RxStrToUInt(GlobalData *gd, const RXSTRING *arg, uint32_t *result) noexcept {
  return ConvertDecimal<uint32_t>(gd, arg, result, "unsigned int", Sign::Refused);
}

int RxStrToLong(GlobalData *gd, const RXSTRING *arg, int32_t *result) noexcept {
  return ConvertDecimal<uint32_t>(gd, arg, result, "long", Sign::Accepted);
}

int RxStrToULong(GlobalData *gd, const RXSTRING *arg, uint32_t *result) noexcept {
  return ConvertDecimal<uint32_t>(gd, arg, result, "unsigned long", Sign::Refused);
}

int RxStrToLongLong(GlobalData *gd, const RXSTRING *arg, int32_t *result) noexcept {
  return ConvertDecimal<uint32_t>(gd, arg, result, "long long", Sign::Accepted);
}

int RxStrToINT8(GlobalData *gd, const RXSTRING *arg, int8_t *result) noexcept {
  return ConvertDecimal<uint32_t>(gd, arg, result, "int8", Sign::Accepted);
}

int RxStrToUINT8(GlobalData *gd, const RXSTRING *arg, uint8_t *result) noexcept {
  return ConvertDecimal<uint32_t>(gd, arg, result, "uint8", Sign::Accepted);
}

int RxStrToINT16(GlobalData *gd, const RXSTRING *arg, int16_t *result) noexcept {
  return ConvertDecimal<uint32_t>(gd, arg, result, "int16", Sign::Accepted);
}

int RxStrToUINT16(GlobalData *gd, const RXSTRING *arg, uint16_t *result) noexcept {
  return ConvertDecimal<uint32_t>(gd, arg, result, "uint16", Sign::Accepted);
}

int RxStrToINT32(GlobalData *gd, const RXSTRING *arg, int32_t *result) noexcept {
  return ConvertDecimal<uint32_t>(gd, arg, result, "int32", Sign::Accepted);
}

int RxStrToUINT32(GlobalData *gd, const RXSTRING *arg, uint32_t *result) noexcept {
  return ConvertDecimal<uint32_t>(gd, arg, result, "uint32", Sign::Accepted);
}

int RxStrToINT64(GlobalData *gd, const RXSTRING *arg, int64_t *result) noexcept {
  return ConvertDecimal<uint64_t>(gd, arg, result, "int64", Sign::Accepted);
}

int RxStrToUINT64(GlobalData *gd, const RXSTRING *arg, uint64_t *result) noexcept {
  return ConvertDecimal<uint64_t>(gd, arg, result, "uint64", Sign::Accepted);
}

int RxStrToDouble(GlobalData *gd, const RXSTRING *arg, double *result) noexcept {
  return ConvertFloating(gd, arg, result, "double");
}

int RxStrToFloat(GlobalData *gd, const RXSTRING *arg, float *result) noexcept {
  return ConvertFloating(gd, arg, result, "float");
}

int RxStrToPointer(GlobalData *gd, const RXSTRING *arg, void **result) noexcept {
  // Handles are whole 64-bit addresses; keeping only the low half would hand libcurl a wild pointer.
  uintptr_t address = 0;
  if (ConvertDecimal<uint64_t>(gd, arg, &address, "pointer", Sign::Refused) != 0) return -1;
  *result = reinterpret_cast<void *>(address);
  return 0;
}

int RxBinaryStringToUINT8(GlobalData *gd, const RXSTRING *arg, uint8_t *result) noexcept {
  // Most significant digit first; digits beyond the eighth shift the oldest ones out.
  unsigned value = 0;
  for (size_t i = 0; i < ArgumentLength(arg); ++i) {
    char c = arg->strptr[i];
    if (c != '0' && c != '1') {
      RxTraceError(gd, gd->current_function, "*ERROR* Invalid binary value of \"%.*s\" in call to \"%s\".",
                   QuotedLength(arg, i), QuotedText(arg, i), gd->current_function);
      return -1;
    }
    value = ((value << 1) | static_cast<unsigned>(c - '0')) & 0xFFu;
  }
  *result = static_cast<uint8_t>(value);
  return 0;
}

char *RxStrToUpper(GlobalData *, char *text) noexcept {
  for (char *p = text; p && *p; ++p)
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
  return text;
}
