// Argument count checking, the converters and the case-folding helpers.
#include "fixture.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

using lariat_test::Arg;

namespace {

// Builds the trace text that a refused argument must leave behind, so the tests can compare it
// byte for byte with what Written() returns. An accepted argument must leave nothing in the trace.
class Convert : public lariat_test::RecordTest {
 protected:
  // The name in front of the bracket comes from the record's current function, which SetUp set to
  // CurlTest. The thread id is that of the calling thread, so the converter has to run on the
  // thread that builds the expectation.
  std::string ErrorLine(const std::string &message) const {
    return ">>>> Calling CurlTest(" + message + ") from thread " + Thread() + "\r\n";
  }
  // The quoted text depends on the converter: the integer ones quote from the first byte they
  // refuse, so "1e3" gives "e3", while the bool and floating-point ones quote the whole argument.
  std::string InvalidValue(const char *word, const std::string &quoted) const {
    return ErrorLine("*ERROR* Invalid \"" + std::string(word) + "\" value of \"" + quoted +
                     "\" in call to \"CurlTest\".");
  }
};

// A maximum of 0 means no upper limit, so 99 arguments pass with a minimum of 0, yet the minimum
// still applies when the maximum is 0. The message names the function passed in, CurlInit, whereas
// the trace prefix keeps the record's CurlTest.
TEST_F(Convert, ArgumentCount) {
  struct Case {
    int argc, minimum, maximum, rc;
    const char *message;
  };
  const Case cases[] = {
      {0, 1, 2, 1, "*ERROR* Not enough parameters in call to \"CurlInit\". Minimum 1"},
      {3, 1, 2, 1, "*ERROR* Too many parameters in call to \"CurlInit\". Maximum 2"},
      {0, 1, 0, 1, "*ERROR* Not enough parameters in call to \"CurlInit\". Minimum 1"},
      {99, 0, 0, 0, nullptr},
      {1, 1, 2, 0, nullptr},
      {2, 1, 2, 0, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.argc);
    EXPECT_EQ(RxCheckArgumentCount(gd, "CurlInit", c.argc, c.minimum, c.maximum), c.rc);
    // Written() moves its read offset forward, so calling it in each round keeps one case's
    // message from showing up in the next.
    EXPECT_EQ(Written(), c.message ? ErrorLine(c.message) : "");
  }
}

// Runs a converter and shows its stored value as decimal text.
using Converter = int (*)(GlobalData *, const RXSTRING *, std::string *);

// Gives converters with different output types one common signature, so that a single table can
// hold them all. The text is filled in after a refusal too, but the tests compare it only when a
// value is expected.
template <typename T, int (*F)(GlobalData *, const RXSTRING *, T *)>
int Shown(GlobalData *gd, const RXSTRING *arg, std::string *shown) {
  T value{};
  int rc = F(gd, arg, &value);
  // std::to_string has no overload for pointers, so an address is shown through uintptr_t. The
  // branch must be chosen at compile time because neither form compiles for all the types used
  // here.
  if constexpr (std::is_pointer_v<T>)
    *shown = std::to_string(reinterpret_cast<uintptr_t>(value));
  else
    *shown = std::to_string(+value);
  return rc;
}

struct Case {
  Converter convert;
  const char *word;
  std::string input;
  std::optional<std::string> value;  // none: refused
  std::string quoted;                // the text a refusal quotes
};

// Values that do not fit wrap modulo the width of the type instead of being refused: 70000 - 65536
// = 4464 as a short, and 200 - 256 = -56 as an int8. A sign alone reads as 0. RxStrToUInt and
// RxStrToULong refuse a sign, but the sized unsigned converters take a minus and wrap it, so -1
// becomes 255 as a uint8.
TEST_F(Convert, IntegerConverters) {
  auto to_long = Shown<int32_t, RxStrToLong>;
  const Case cases[] = {
      {to_long, "long", "", "0", ""},
      {to_long, "long", "+", "0", ""},
      {to_long, "long", "-", "0", ""},
      {to_long, "long", "-12", "-12", ""},
      {to_long, "long", "4294967297", "1", ""},
      {to_long, "long", "2147483648", "-2147483648", ""},
      {to_long, "long", "12-", std::nullopt, "-"},
      {to_long, "long", " 12", std::nullopt, " 12"},
      {to_long, "long", "12 ", std::nullopt, " "},
      {to_long, "long", "1e3", std::nullopt, "e3"},
      {to_long, "long", "0x10", std::nullopt, "x10"},
      {to_long, "long", "1.0", std::nullopt, ".0"},
      {to_long, "long", "--1", std::nullopt, "-1"},
      {Shown<int32_t, RxStrToInt>, "int", "-7", "-7", ""},
      {Shown<int32_t, RxStrToLongLong>, "long long", "4294967297", "1", ""},
      {Shown<int16_t, RxStrToShort>, "short", "70000", "4464", ""},
      {Shown<uint32_t, RxStrToUInt>, "unsigned int", "+1", std::nullopt, "+1"},
      {Shown<uint32_t, RxStrToULong>, "unsigned long", "-1", std::nullopt, "-1"},
      {Shown<uint32_t, RxStrToULong>, "unsigned long", "007", "7", ""},
      {Shown<uint32_t, RxStrToULong>, "unsigned long", "4294967296", "0", ""},
      {Shown<int8_t, RxStrToINT8>, "int8", "200", "-56", ""},
      {Shown<uint8_t, RxStrToUINT8>, "uint8", "-1", "255", ""},
      {Shown<int16_t, RxStrToINT16>, "int16", "32768", "-32768", ""},
      {Shown<uint16_t, RxStrToUINT16>, "uint16", "65537", "1", ""},
      {Shown<int32_t, RxStrToINT32>, "int32", "-2147483649", "2147483647", ""},
      {Shown<uint32_t, RxStrToUINT32>, "uint32", "-1", "4294967295", ""},
      {Shown<int64_t, RxStrToINT64>, "int64", "-9223372036854775808", "-9223372036854775808", ""},
      {Shown<int64_t, RxStrToINT64>, "int64", "4294967297", "4294967297", ""},
      {Shown<uint64_t, RxStrToUINT64>, "uint64", "-1", "18446744073709551615", ""},
      {Shown<uint64_t, RxStrToUINT64>, "uint64", "1x", std::nullopt, "x"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.word) + " \"" + c.input + "\"");
    RXSTRING arg = Arg(c.input);
    std::string shown;
    int rc = c.convert(gd, &arg, &shown);
    if (c.value) {
      EXPECT_EQ(rc, 0);
      EXPECT_EQ(shown, *c.value);
      // Wrapping is silent: even a value that lost its high bits must leave no trace line.
      EXPECT_EQ(Written(), "");
    } else {
      EXPECT_EQ(rc, -1);
      EXPECT_EQ(Written(), InvalidValue(c.word, c.quoted));
    }
  }
}

// Handles are whole 64-bit addresses: nothing above bit 31 may be lost.
TEST_F(Convert, PointerKeepsAllSixtyFourBits) {
  // 4294967296 is 2^32 and would become 0 if the value passed through 32 bits. The thirty-digit
  // input wraps modulo 2^64. Unlike RxStrToUINT64, this converter refuses a minus sign.
  auto pointer = Shown<void *, RxStrToPointer>;
  const Case cases[] = {
      {pointer, "pointer", "", "0", ""},
      {pointer, "pointer", "18446744073709551615", "18446744073709551615", ""},
      {pointer, "pointer", "4294967296", "4294967296", ""},
      {pointer, "pointer", "123456789012345678901234567890", "14083847773837265618", ""},
      {pointer, "pointer", "x1", std::nullopt, "x1"},
      {pointer, "pointer", "-1", std::nullopt, "-1"},
      {pointer, "pointer", "+1", std::nullopt, "+1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.input);
    RXSTRING arg = Arg(c.input);
    std::string shown;
    EXPECT_EQ(c.convert(gd, &arg, &shown), c.value ? 0 : -1);
    if (c.value) {
      EXPECT_EQ(shown, *c.value);
    }
    EXPECT_EQ(Written(), c.value ? "" : InvalidValue(c.word, c.quoted));
  }
}

TEST_F(Convert, OmittedArgumentReadsAsEmpty) {
  // The null pointer decides, not the length of 5. Both targets start out nonzero, so the zeros
  // checked below must have been stored by the converters.
  RXSTRING omitted{5, nullptr};
  int32_t number = 9;
  void *pointer = &number;
  EXPECT_EQ(RxStrToLong(gd, &omitted, &number), 0);
  EXPECT_EQ(number, 0);
  EXPECT_EQ(RxStrToPointer(gd, &omitted, &pointer), 0);
  EXPECT_EQ(pointer, nullptr);
}

// Arguments are counted: bytes past strlength are never looked at, and a NUL is just a byte.
TEST_F(Convert, CountedArguments) {
  // Reading one byte too many would meet the X and turn the accepted 123 into a refusal.
  const char digits_then_junk[] = {'1', '2', '3', 'X', 'Y'};
  RXSTRING arg{3, const_cast<char *>(digits_then_junk)};
  int32_t number = 0;
  EXPECT_EQ(RxStrToLong(gd, &arg, &number), 0);
  EXPECT_EQ(number, 123);

  // Here the length limits the message as well: the quote must be "a", not "aXYZ".
  const char refused_then_junk[] = {'1', 'a', 'X', 'Y', 'Z'};
  arg = {2, const_cast<char *>(refused_then_junk)};
  EXPECT_EQ(RxStrToLong(gd, &arg, &number), -1);
  EXPECT_EQ(Written(), InvalidValue("long", "a"));

  // The literal is split because \0 followed directly by 34 would be read as one octal escape. The
  // explicit length of 5 keeps the bytes after the NUL.
  const std::string with_nul(
      "12\0"
      "34",
      5);
  arg = Arg(with_nul);
  EXPECT_EQ(RxStrToLong(gd, &arg, &number), -1);
  // The refused part starts at the NUL itself, so nothing of it appears between the quotes.
  EXPECT_EQ(Written(), InvalidValue("long", ""));

  const char double_then_digit[] = {'2', '.', '5', '9'};
  arg = {3, const_cast<char *>(double_then_digit)};
  double real = 0;
  EXPECT_EQ(RxStrToDouble(gd, &arg, &real), 0);
  EXPECT_EQ(real, 2.5);

  // A fourth byte would make this YESS, a word the converter refuses.
  const char yes_then_junk[] = {'Y', 'E', 'S', 'S'};
  arg = {3, const_cast<char *>(yes_then_junk)};
  int flag = 0;
  EXPECT_EQ(RxStrToBool(gd, &arg, &flag), 0);
  EXPECT_EQ(flag, 1);
}

TEST_F(Convert, BooleanWords) {
  // Shortened words count, but only wholly in upper or wholly in lower case, so "ye" passes and
  // "Yes" does not. A lone O reads as on, and it takes "of" to mean off. An empty argument is
  // true.
  auto to_bool = Shown<int, RxStrToBool>;
  const Case cases[] = {
      {to_bool, "bool", "", "1", ""},
      {to_bool, "bool", "Y", "1", ""},
      {to_bool, "bool", "ye", "1", ""},
      {to_bool, "bool", "on", "1", ""},
      {to_bool, "bool", "O", "1", ""},
      {to_bool, "bool", "1", "1", ""},
      {to_bool, "bool", "N", "0", ""},
      {to_bool, "bool", "of", "0", ""},
      {to_bool, "bool", "OFF", "0", ""},
      {to_bool, "bool", "0", "0", ""},
      {to_bool, "bool", "YES ", std::nullopt, "YES "},
      {to_bool, "bool", "true", std::nullopt, "true"},
      {to_bool, "bool", "Yes", std::nullopt, "Yes"},
      {to_bool, "bool", "Of", std::nullopt, "Of"},
      {to_bool, "bool", "yess", std::nullopt, "yess"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.input);
    RXSTRING arg = Arg(c.input);
    std::string shown;
    EXPECT_EQ(c.convert(gd, &arg, &shown), c.value ? 0 : -1);
    if (c.value) {
      EXPECT_EQ(shown, *c.value);
    }
    EXPECT_EQ(Written(), c.value ? "" : InvalidValue(c.word, c.quoted));
  }
}

TEST_F(Convert, FloatingPoint) {
  struct FloatCase {
    const char *input;
    bool accepted;
    double value;
  };
  // This is 1e-201 written out in 203 characters. Cutting the text short before its last digit
  // would give zero.
  const std::string tiny = "0." + std::string(200, '0') + "1";
  // Leading blanks and trailing text are tolerated, and overflow yields HUGE_VAL. A zero result is
  // accepted for "0" but refused for "abc", for empty input and for "1e-400", which underflows to
  // zero.
  const FloatCase doubles[] = {
      {"1.5abc", true, 1.5}, {"0", true, 0}, {" -2.25", true, -2.25}, {"1e999", true, HUGE_VAL},
      {"abc", false, 0},     {"", false, 0}, {"1e-400", false, 0},    {tiny.c_str(), true, 1e-201},
  };
  for (const FloatCase &c : doubles) {
    SCOPED_TRACE(c.input);
    RXSTRING arg = Arg(c.input);
    double value = -1;
    EXPECT_EQ(RxStrToDouble(gd, &arg, &value), c.accepted ? 0 : -1);
    if (c.accepted) {
      EXPECT_DOUBLE_EQ(value, c.value);
    }
    EXPECT_EQ(Written(), c.accepted ? "" : InvalidValue("double", c.input));
  }

  // The narrowed float decides: a double too small for float is an accepted zero.
  float narrow = -1;
  // As a double 1e-50 is nonzero, but it lies below the smallest positive float, about 1.4e-45.
  RXSTRING arg = Arg("1e-50");
  EXPECT_EQ(RxStrToFloat(gd, &arg, &narrow), 0);
  EXPECT_EQ(narrow, 0.0f);
  arg = Arg("x");
  EXPECT_EQ(RxStrToFloat(gd, &arg, &narrow), -1);
  EXPECT_EQ(Written(), InvalidValue("float", "x"));
}

// Excess leading bits drop out: "100000011" is 259, and 259 - 256 leaves 3. Empty input gives 0,
// and a refusal quotes from the first character that is not a binary digit.
TEST_F(Convert, BinaryDigitsMostSignificantFirst) {
  struct BinaryCase {
    const char *input;
    int value;  // -1: refused
    const char *quoted;
  };
  const BinaryCase cases[] = {
      {"", 0, ""}, {"101", 5, ""}, {"11111111", 255, ""}, {"100000011", 3, ""}, {"102", -1, "2"}, {"1 1", -1, " 1"},
  };
  for (const BinaryCase &c : cases) {
    SCOPED_TRACE(c.input);
    RXSTRING arg = Arg(c.input);
    uint8_t value = 0;
    EXPECT_EQ(RxBinaryStringToUINT8(gd, &arg, &value), c.value < 0 ? -1 : 0);
    if (c.value >= 0) {
      EXPECT_EQ(value, c.value);
    }
    EXPECT_EQ(Written(), c.value >= 0 ? ""
                                      : ErrorLine("*ERROR* Invalid binary value of \"" + std::string(c.quoted) +
                                                  "\" in call to \"CurlTest\"."));
  }
}

// The result is the difference of the first unequal bytes after folding to lower case, not merely
// a sign. For "UNL" the fourth byte is the terminating NUL against 'o', which settles the result
// before the shorter literal runs out.
TEST_F(Convert, CompareNoCaseOverExactlyCountBytes) {
  EXPECT_EQ(RxCompareNoCase(gd, "unload", "UNLOAD", 6), 0);
  EXPECT_EQ(RxCompareNoCase(gd, "UNLOADED", "UNLOAD", 6), 0);
  EXPECT_EQ(RxCompareNoCase(gd, "UNL", "UNLOAD", 6), 0 - 'o');
  EXPECT_EQ(RxCompareNoCase(gd, "a", "B", 1), 'a' - 'b');
  // A NUL does not stop the comparison.
  EXPECT_EQ(RxCompareNoCase(gd, "ab\0x", "AB\0y", 4), 'x' - 'y');
  // Bytes above 127 compare as signed characters.
  EXPECT_EQ(RxCompareNoCase(gd, "\xE9", "a", 1), -23 - 'a');
  EXPECT_EQ(RxCompareNoCase(gd, "x", "y", 0), 0);
}

// The returned pointer must be the argument itself. Only ASCII letters change: the byte E9 stays
// as it is, and the z after it is still folded.
TEST_F(Convert, StrToUpperInPlace) {
  char text[] = "curl-init_9\xE9z";
  EXPECT_EQ(RxStrToUpper(gd, text), text);
  EXPECT_STREQ(text, "CURL-INIT_9\xE9Z");
}

}  // namespace
