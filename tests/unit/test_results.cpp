// Results handed back in the interpreter's RXSTRING: buffer or block, the text of each
// numeric kind, and the entry and exit trace lines.
#include "fixture.h"

#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace {

// A result as the interpreter supplies it: a 256-byte buffer of its own.
struct Result {
  char buffer[RXFRAME_AUTOBUFLEN];
  RXSTRING rx{sizeof buffer, buffer};

  Result() = default;
  Result(const Result &) = delete;
  Result &operator=(const Result &) = delete;
  ~Result() {
    if (rx.strptr != buffer) std::free(rx.strptr);
  }
  std::string Text() const { return std::string(rx.strptr, rx.strlength); }
  bool InBuffer() const { return rx.strptr == buffer; }
};

class Results : public lariat_test::RecordTest {
 protected:
  std::string EntryLine(const std::string &name, const std::string &parameters) const {
    return ">>>> Call " + name + "(" + parameters + ") from thread " + Thread() + " GlobalData: " + Address(gd) +
           "\r\n";
  }
  static std::string ValueExit(const std::string &function, const std::string &value, size_t length) {
    return "++ Exit " + function + " with value \"" + value + "\" Length: " + std::to_string(length) + "\r\n";
  }
};

TEST_F(Results, NumericTextsAndTheirTraceLines) {
  struct Case {
    const char *entry_name;  // the unsigned kinds trace under their signed partners' names
    std::function<int(GlobalData *, PRXSTRING)> call;
    std::string text;
  };
  const Case cases[] = {
      {"RxReturnNumber", [](GlobalData *g, PRXSTRING r) { return RxReturnNumber(g, r, -5); }, "-5"},
      {"RxReturnUnsignedNumber", [](GlobalData *g, PRXSTRING r) { return RxReturnUnsignedNumber(g, r, ULONG_MAX); },
       "18446744073709551615"},
      {"RxReturnINT8", [](GlobalData *g, PRXSTRING r) { return RxReturnINT8(g, r, static_cast<int8_t>(200)); }, "-56"},
      {"RxReturnINT8", [](GlobalData *g, PRXSTRING r) { return RxReturnUINT8(g, r, static_cast<uint8_t>(300)); }, "44"},
      {"RxReturnINT16", [](GlobalData *g, PRXSTRING r) { return RxReturnINT16(g, r, INT16_MIN); }, "-32768"},
      {"RxReturnINT16", [](GlobalData *g, PRXSTRING r) { return RxReturnUINT16(g, r, UINT16_MAX); }, "65535"},
      {"RxReturnINT32", [](GlobalData *g, PRXSTRING r) { return RxReturnINT32(g, r, INT32_MIN); }, "-2147483648"},
      {"RxReturnINT32", [](GlobalData *g, PRXSTRING r) { return RxReturnUINT32(g, r, UINT32_MAX); }, "4294967295"},
      {"RxReturnINT64", [](GlobalData *g, PRXSTRING r) { return RxReturnINT64(g, r, INT64_MIN); },
       "-9223372036854775808"},
      {"RxReturnINT64", [](GlobalData *g, PRXSTRING r) { return RxReturnUINT64(g, r, UINT64_MAX); },
       "18446744073709551615"},
      {"RxReturnDouble", [](GlobalData *g, PRXSTRING r) { return RxReturnDouble(g, r, 1.5); }, "1.500000"},
      {"RxReturnFloat", [](GlobalData *g, PRXSTRING r) { return RxReturnFloat(g, r, 0.25f); }, "0.250000"},
  };
  gd->run_flags = RUNFLAG_VERBOSE | RUNFLAG_INTERNAL;
  SetFunction("CurlGetinfo");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    Result result;
    EXPECT_EQ(c.call(gd, &result.rx), 0);
    EXPECT_TRUE(result.InBuffer());
    EXPECT_EQ(result.Text(), c.text);
    EXPECT_EQ(Written(), EntryLine(c.entry_name, Address(&result.rx) + "," + c.text) +
                             ValueExit("CurlGetinfo", c.text, c.text.size()));
  }
}

TEST_F(Results, LongLongEntryShowsTheResultAddressInHex) {
  gd->run_flags = RUNFLAG_INTERNAL;
  Result result;
  EXPECT_EQ(RxReturnLongLong(gd, &result.rx, -12), 0);
  EXPECT_EQ(result.Text(), "-12");
  char address[16];
  std::snprintf(address, sizeof address, "%x", static_cast<unsigned>(reinterpret_cast<uintptr_t>(&result.rx)));
  EXPECT_EQ(Written(), EntryLine("RxReturnLongLong", std::string(address) + ",-12"));
}

TEST_F(Results, ExitLineOnlyUnderVerbose) {
  SetFunction("CurlGetinfo");
  Result quiet;
  RxReturnNumber(gd, &quiet.rx, 7);
  EXPECT_EQ(Written(), "");
  gd->run_flags = RUNFLAG_VERBOSE;
  Result traced;
  RxReturnNumber(gd, &traced.rx, 7);
  EXPECT_EQ(Written(), "++ Exit CurlGetinfo with value \"7\" Length: 1\r\n");
}

// "%f" of a huge double is longer than the interpreter's buffer; it must go out as a block.
TEST_F(Results, HugeDoubleNeverOverrunsTheBuffer) {
  for (double value : {1e300, -DBL_MAX}) {
    char expected[400];
    std::snprintf(expected, sizeof expected, "%f", value);
    Result result;
    EXPECT_EQ(RxReturnDouble(gd, &result.rx, value), 0);
    EXPECT_FALSE(result.InBuffer());
    EXPECT_EQ(result.Text(), expected);
  }
}

TEST_F(Results, PointerRoundTripKeepsSixtyFourBits) {
  int local = 0;
  const uintptr_t values[] = {reinterpret_cast<uintptr_t>(&local), uintptr_t{2147483648u}, uintptr_t{1} << 40,
                              UINTPTR_MAX};
  for (uintptr_t value : values) {
    SCOPED_TRACE(value);
    Result result;
    EXPECT_EQ(RxReturnPointer(gd, &result.rx, reinterpret_cast<void *>(value)), 0);
    EXPECT_EQ(result.Text(), std::to_string(value));
    void *back = nullptr;
    EXPECT_EQ(RxStrToPointer(gd, &result.rx, &back), 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(back), value);
  }
  Result null_result;
  EXPECT_EQ(RxReturnPointer(gd, &null_result.rx, nullptr), 0);
  EXPECT_TRUE(null_result.InBuffer());
  EXPECT_EQ(null_result.rx.strlength, 0u);
}

TEST_F(Results, StringsUpToTheDefaultSizeStayInTheBuffer) {
  const std::string fits(RXFRAME_AUTOBUFLEN, 'f');
  const std::string longer(RXFRAME_AUTOBUFLEN + 1, 'l');
  Result in_buffer;
  EXPECT_EQ(RxReturnString(gd, &in_buffer.rx, fits.c_str()), 0);
  EXPECT_TRUE(in_buffer.InBuffer());
  EXPECT_EQ(in_buffer.Text(), fits);

  Result in_block;
  EXPECT_EQ(RxReturnString(gd, &in_block.rx, longer.c_str()), 0);
  EXPECT_FALSE(in_block.InBuffer());
  EXPECT_EQ(in_block.Text(), longer);

  Result empty;
  EXPECT_EQ(RxReturnStringAndFree(gd, &empty.rx, nullptr, 1), 0);
  EXPECT_TRUE(empty.InBuffer());
  EXPECT_EQ(empty.rx.strlength, 0u);
}

// A buffer that states a smaller size than the default is never written past that size.
TEST_F(Results, SmallerStatedBufferIsRespected) {
  Result result;
  result.rx.strlength = 4;
  EXPECT_EQ(RxReturnString(gd, &result.rx, "hello"), 0);
  EXPECT_FALSE(result.InBuffer());
  EXPECT_EQ(result.Text(), "hello");
}

TEST_F(Results, DataIsCopiedExactlyAndReleasedOnRequest) {
  gd->run_flags = RUNFLAG_VERBOSE | RUNFLAG_INTERNAL;
  SetFunction("CurlEscape");
  auto *block = static_cast<char *>(platform::AllocInterpreterBlock(6));
  std::memcpy(block, "hello", 6);
  Result result;
  const std::string address = Address(&result.rx);
  EXPECT_EQ(RxReturnStringAndFree(gd, &result.rx, block, 1), 0);
  EXPECT_EQ(result.Text(), "hello");
  EXPECT_EQ(Written(), EntryLine("RxReturnStringAndFree", address + ",\"hello\" Length: 5 Free: 1") +
                           EntryLine("RxReturnDataAndFree", address + ",\"hello\" Length: 5 Free: 1") +
                           "++ Exit CurlEscape with length: 5: Data: \r\n");

  // A caller that knows the length gets the same result and lines.
  char known[] = "hello";
  Result known_result;
  const std::string known_address = Address(&known_result.rx);
  EXPECT_EQ(RxReturnStringAndFree(gd, &known_result.rx, known, 5, 0), 0);
  EXPECT_EQ(known_result.Text(), "hello");
  EXPECT_EQ(Written(), EntryLine("RxReturnStringAndFree", known_address + ",\"hello\" Length: 5 Free: 0") +
                           EntryLine("RxReturnDataAndFree", known_address + ",\"hello\" Length: 5 Free: 0") +
                           "++ Exit CurlEscape with length: 5: Data: \r\n");

  Result string_result;
  EXPECT_EQ(RxReturnString(gd, &string_result.rx, "ok"), 0);
  const std::string string_address = Address(&string_result.rx);
  EXPECT_EQ(Written(), EntryLine("RxReturnStringAndFree", string_address + ",\"ok\" Length: 2 Free: 0") +
                           EntryLine("RxReturnDataAndFree", string_address + ",\"ok\" Length: 2 Free: 0") +
                           "++ Exit CurlEscape with length: 2: Data: \r\n");

  char data[] = {'a', '\0', 'b'};
  Result data_result;
  EXPECT_EQ(RxReturnDataAndFree(gd, &data_result.rx, data, sizeof data, 0), 0);
  EXPECT_EQ(data_result.Text(), std::string("a\0b", 3));
}

// A length whose block size would wrap cannot be had; a source handed over is still
// released (the leak checker sees it otherwise).
TEST_F(Results, UnobtainableBlockLeavesTheResultAlone) {
  auto *block = static_cast<char *>(platform::AllocInterpreterBlock(4));
  std::memcpy(block, "abc", 4);
  Result result;
  EXPECT_EQ(RxReturnDataAndFree(gd, &result.rx, block, SIZE_MAX, 1), 1);
  EXPECT_TRUE(result.InBuffer());
  EXPECT_EQ(result.rx.strlength, RXFRAME_AUTOBUFLEN);
  EXPECT_EQ(Written().rfind("Unable to allocate ", 0), 0u);
}

TEST_F(Results, CallerFilledResult) {
  gd->run_flags = RUNFLAG_VERBOSE;
  Result result;
  std::memcpy(result.buffer, "abcXYZ", 6);
  result.rx.strlength = 3;
  EXPECT_EQ(RxReturn(gd, &result.rx), 0);
  EXPECT_EQ(result.Text(), "abc");
  EXPECT_EQ(Written(), ValueExit("CurlTest", "abc", 3));
}

TEST_F(Results, HexDumpShowsAtMostOneHundredBytes) {
  Result result;
  std::memset(result.buffer, 0xAB, 150);
  result.rx.strlength = 150;
  EXPECT_EQ(RxReturnHex(gd, &result.rx), 0);
  EXPECT_EQ(Written(), "");

  gd->run_flags = RUNFLAG_VERBOSE;
  std::string dump;
  for (int i = 0; i < 100; ++i) dump += "AB";
  EXPECT_EQ(RxReturnHex(gd, &result.rx), 0);
  EXPECT_EQ(Written(), ValueExit("CurlTest", dump + "...", 150));
  EXPECT_EQ(result.rx.strlength, 150u);

  gd->run_flags = RUNFLAG_INTERNAL;
  result.rx.strlength = 2;
  result.buffer[0] = '\x01';
  result.buffer[1] = '\xFF';
  EXPECT_EQ(RxReturnHex(gd, &result.rx), 0);
  EXPECT_EQ(Written(), EntryLine("RxReturnHex", Address(&result.rx) + ",01FF"));
}

}  // namespace
