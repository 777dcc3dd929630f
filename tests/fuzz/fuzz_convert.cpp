// The argument converters on any bytes: each integer member accepts exactly its digit
// forms and keeps the low bits of the wrapped value; the boolean member accepts exactly
// the leading parts of its words; the others only must not misbehave.
#include "fuzz_support.h"

#include <algorithm>

namespace {

// Feeds fuzzer bytes to the argument converters and compares each verdict and value with a simple
// model computed here. The decimal and pointer checks share ExpectedDecimal, which works in 64
// bits and lets the caller narrow the result; Sign tells it whether a leading sign is allowed. The
// converter checks draw their arguments from one shared input, while the comparison check splits
// the raw bytes itself. Mismatches go to fuzz::Fail; the floating-point converters are run without
// comparing anything.
enum class Sign { Accepted, Refused };

// The value a decimal member must store, or false when it must refuse the text.
bool ExpectedDecimal(const char *text, size_t length, Sign sign, uint64_t *value) {
  // Unsigned, so that long digit strings wrap modulo 2^64 instead of overflowing with undefined
  // behaviour.
  uint64_t magnitude = 0;
  bool negative = false;
  for (size_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9')
      magnitude = magnitude * 10u + static_cast<uint64_t>(c - '0');
    else if (i == 0 && sign == Sign::Accepted && (c == '-' || c == '+'))
      negative = c == '-';
    else
      return false;
  }
  *value = negative ? 0u - magnitude : magnitude;
  // Also reached by an empty text and, where signs are accepted, by a lone "-" or "+": all of
  // these count as valid with value 0.
  return true;
}

template <typename T>
void CheckDecimal(int (*convert)(GlobalData *, const RXSTRING *, T *), Sign sign, fuzz::Bytes &input) {
  const RXSTRING arg = input.Argument();
  uint64_t expected = 0;
  const bool valid = ExpectedDecimal(arg.strptr, arg.strlength, sign, &expected);
  T got{};
  const int rc = convert(fuzz::Record(), &arg, &got);
  if (rc != (valid ? 0 : -1)) fuzz::Fail("a decimal member accepted a text it must refuse, or the reverse");
  // The cast keeps the low bits: "300" must give 44 in an 8-bit unsigned member, and "-1" must
  // give 255.
  if (valid && got != static_cast<T>(expected)) fuzz::Fail("a decimal member stored another value");
}

void CheckPointer(fuzz::Bytes &input) {
  const RXSTRING arg = input.Argument();
  uint64_t expected = 0;
  const bool valid = ExpectedDecimal(arg.strptr, arg.strlength, Sign::Refused, &expected);
  void *got = nullptr;
  if (RxStrToPointer(fuzz::Record(), &arg, &got) != (valid ? 0 : -1)) fuzz::Fail("RxStrToPointer's verdict");
  // Compares at full width without narrowing, which presumes 64-bit addresses.
  if (valid && reinterpret_cast<uintptr_t>(got) != expected) fuzz::Fail("RxStrToPointer cut the address");
}

// An empty argument is a leading part of every word. The length is tested first so that memcmp
// does not read past the word.
bool LeadingPartOfAny(const RXSTRING &arg, std::initializer_list<const char *> words) {
  return std::any_of(words.begin(), words.end(), [&arg](const char *word) {
    return arg.strlength <= std::strlen(word) && std::memcmp(arg.strptr, word, arg.strlength) == 0;
  });
}

void CheckBool(fuzz::Bytes &input) {
  const RXSTRING arg = input.Argument();
  const bool yes = LeadingPartOfAny(arg, {"YES", "yes", "Y", "y", "ON", "on", "1"});
  // Yes takes precedence: "O" begins both "ON" and "OFF" and counts as yes, as does the empty
  // text. Mixed case such as "Ye" matches neither list.
  const bool no = !yes && LeadingPartOfAny(arg, {"NO", "no", "N", "n", "OFF", "off", "0"});
  int got = -1;
  const int rc = RxStrToBool(fuzz::Record(), &arg, &got);
  if (rc != (yes || no ? 0 : -1)) fuzz::Fail("RxStrToBool's verdict");
  if (rc == 0 && got != (yes ? 1 : 0)) fuzz::Fail("RxStrToBool's value");
}

// Checks only whether the text is accepted; the converted byte is not compared.
void CheckBinary(fuzz::Bytes &input) {
  const RXSTRING arg = input.Argument();
  const bool valid = std::all_of(arg.strptr, arg.strptr + arg.strlength, [](char c) { return c == '0' || c == '1'; });
  uint8_t got = 0;
  if (RxBinaryStringToUINT8(fuzz::Record(), &arg, &got) != (valid ? 0 : -1)) fuzz::Fail("binary verdict");
}

void CheckFloating(fuzz::Bytes &input) {
  const RXSTRING arg = input.Argument();
  double d = 0;
  float f = 0;
  RxStrToDouble(fuzz::Record(), &arg, &d);
  RxStrToFloat(fuzz::Record(), &arg, &f);
}

// Folds ASCII letters only, and goes through signed char so that bytes from 128 up count as
// negative: 0xE9 becomes -23.
int Folded(char c) { return static_cast<signed char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

// The two halves of the input, compared over the shorter one's length.
void CheckCompare(const uint8_t *data, size_t size) {
  // With an odd size the second half gets the extra byte: 5 bytes split into 2 and 3.
  const size_t half = size / 2;
  fuzz::Bytes one(data, half), two(data + half, size - half);
  const int count = static_cast<int>(std::min(one.size(), two.size()));
  // An empty half may have no data pointer, so an empty string stands in.
  const char *a = one.data() ? one.data() : "";
  const char *b = two.data() ? two.data() : "";
  GlobalData *gd = fuzz::Record();
  int expected = 0;
  // Stops at the first difference: "Ab" against "aC" gives 0 and then 'b' - 'c', so -1 is
  // expected.
  for (int i = 0; i < count && expected == 0; ++i) expected = Folded(a[i]) - Folded(b[i]);
  if (RxCompareNoCase(gd, a, b, count) != expected) fuzz::Fail("RxCompareNoCase's difference");
  // Swapping the texts must negate the exact difference, not merely its sign.
  if (RxCompareNoCase(gd, b, a, count) != -expected) fuzz::Fail("RxCompareNoCase is not antisymmetric");
  if (RxCompareNoCase(gd, a, a, count) != 0) fuzz::Fail("RxCompareNoCase of a text with itself");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::Bytes input(data, size);
  CheckDecimal(RxStrToInt, Sign::Accepted, input);
  CheckDecimal(RxStrToShort, Sign::Accepted, input);
  CheckDecimal(RxStrToUInt, Sign::Refused, input);
  CheckDecimal(RxStrToLong, Sign::Accepted, input);
  CheckDecimal(RxStrToULong, Sign::Refused, input);
  CheckDecimal(RxStrToLongLong, Sign::Accepted, input);
  CheckDecimal(RxStrToINT8, Sign::Accepted, input);
  // The sized unsigned members accept a sign, whereas RxStrToUInt and RxStrToULong must refuse
  // one.
  CheckDecimal(RxStrToUINT8, Sign::Accepted, input);
  CheckDecimal(RxStrToINT16, Sign::Accepted, input);
  CheckDecimal(RxStrToUINT16, Sign::Accepted, input);
  CheckDecimal(RxStrToINT32, Sign::Accepted, input);
  CheckDecimal(RxStrToUINT32, Sign::Accepted, input);
  CheckDecimal(RxStrToINT64, Sign::Accepted, input);
  CheckDecimal(RxStrToUINT64, Sign::Accepted, input);
  CheckPointer(input);
  CheckBool(input);
  CheckBinary(input);
  CheckFloating(input);
  CheckCompare(data, size);
  return 0;
}
