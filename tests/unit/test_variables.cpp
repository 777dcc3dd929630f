// Variable access against the installed interpreter's variable pool.
#include "rexx_fixture.h"

#include <cstring>
#include <string>

using lariat_test::RunRexx;
using lariat_test::TraceCapture;

namespace {

std::string Fetch(GlobalData *gd, const char *name, int suffix) {
  RXSTRING value{0, nullptr};
  if (!GetRexxVariable(gd, name, &value, suffix)) return "<null>";
  std::string text(value.strptr, value.strlength);
  EXPECT_EQ(value.strptr[value.strlength], '\0');
  gd->release(gd, value.strptr);
  return text;
}

TEST(Variables, SetUpperCasesTheNameAndThePoolSeesIt) {
  std::string seen = RunRexx("call probe; return abc.def '|' symbol('NEWVAR')", [](GlobalData *gd) {
    char name[] = "abc.def";
    EXPECT_EQ(SetRexxVariable(gd, name, 7, "x y", 3), 0);
    EXPECT_STREQ(name, "ABC.DEF");
    char again[] = "newvar";
    EXPECT_EQ(SetRexxVariable(gd, again, 6, nullptr, 0), 0);  // a null value sets the empty string
    EXPECT_EQ(SetRexxVariable(gd, again, 6, "2", 1), 0);      // and an existing one is set again
  });
  EXPECT_EQ(seen, "x y | VAR");
}

TEST(Variables, SetRefusesANameThePoolCannotHold) {
  RunRexx("call probe", [](GlobalData *gd) {
    TraceCapture capture(gd);
    gd->run_flags = RUNFLAG_DEBUG;
    char name[] = "bad name";
    EXPECT_EQ(SetRexxVariable(gd, name, 8, "v", 1), 1);
    EXPECT_NE(capture.Text().find("*DEBUG* Error Setting variable \"BAD NAME\" to \"v\". Invalid variable name.\r\n"),
              std::string::npos);
    gd->run_flags = 0;
  });
}

TEST(Variables, FetchCopiesValuesAndComposesSuffixes) {
  RunRexx("empty = ''; out. = 'default'; out.12 = 'twelve'; nul = 'a'||'00'x||'b'; call probe", [](GlobalData *gd) {
    EXPECT_EQ(Fetch(gd, "never_set", -1), "<null>");
    EXPECT_EQ(Fetch(gd, "empty", -1), "");
    EXPECT_EQ(Fetch(gd, "OUT.", 12), "twelve");
    EXPECT_EQ(Fetch(gd, "out.", -1), "default");
    EXPECT_EQ(Fetch(gd, "NUL", -1), std::string("a\0b", 3));
    // A name far longer than any local buffer is composed on the heap.
    std::string long_stem(10000, 'S');
    long_stem += '.';
    EXPECT_EQ(Fetch(gd, long_stem.c_str(), 7), "<null>");
  });
}

TEST(Variables, FetchIntoACallersBufferTellsItsLengthOrThatItIsLonger) {
  RunRexx("empty = ''; line.3 = 'a'||'00'x||'bc'; call probe", [](GlobalData *gd) {
    char buffer[8];
    std::memset(buffer, '-', sizeof buffer);
    EXPECT_EQ(FetchRexxVariableInto(gd, "line.", 5, 3, buffer, 5), 4);
    EXPECT_EQ(std::string(buffer, 6), std::string("a\0bc\0-", 6)) << "the value and its NUL";
    // The NUL needs room too: a value as long as the buffer does not fit.
    std::memset(buffer, '-', sizeof buffer);
    EXPECT_EQ(FetchRexxVariableInto(gd, "line.", 5, 3, buffer, 4), RXFRAME_FETCH_LONGER);
    EXPECT_EQ(buffer[4], '-') << "nothing past the buffer";
    EXPECT_EQ(FetchRexxVariableInto(gd, "LINE.", 5, 4, buffer, sizeof buffer), RXFRAME_FETCH_UNSET);
    EXPECT_EQ(FetchRexxVariableInto(gd, "empty", 5, -1, buffer, sizeof buffer), 0);
  });
}

TEST(Variables, FetchNumberFollowsTheIntegerRules) {
  RunRexx("a = ' 5'; b = '-12'; c = ''; d = '4294967297'; call probe", [](GlobalData *gd) {
    TraceCapture capture(gd);
    std::strcpy(gd->current_function, "CurlTest");
    int value = 99;
    EXPECT_EQ(GetRexxVariableNumber(gd, "A", &value, -1), nullptr);
    EXPECT_NE(capture.Text().find("*ERROR* Invalid \"int\" value of \" 5\" in call to \"CurlTest\"."),
              std::string::npos);
    ASSERT_NE(GetRexxVariableNumber(gd, "B", &value, -1), nullptr);
    EXPECT_EQ(value, -12);
    ASSERT_NE(GetRexxVariableNumber(gd, "C", &value, -1), nullptr);
    EXPECT_EQ(value, 0);
    ASSERT_NE(GetRexxVariableNumber(gd, "D", &value, -1), nullptr);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(GetRexxVariableNumber(gd, "UNSET", &value, -1), nullptr);

    unsigned long ulong = 0;
    EXPECT_EQ(GetRexxVariableULong(gd, "B", &ulong, -1), -1);
    EXPECT_EQ(GetRexxVariableULong(gd, "UNSET", &ulong, -1), 1);
    EXPECT_EQ(GetRexxVariableULong(gd, "C", &ulong, -1), 0);
  });
}

TEST(Variables, FetchExitLinesUnderVerbose) {
  RunRexx("v = 'hi'; n = 7; call probe", [](GlobalData *gd) {
    TraceCapture capture(gd);
    gd->run_flags = RUNFLAG_VERBOSE;
    Fetch(gd, "V", -1);
    Fetch(gd, "UNSET", -1);
    int number = 0;
    GetRexxVariableNumber(gd, "N", &number, -1);
    GetRexxVariableNumber(gd, "UNSET", &number, -1);
    unsigned long ulong = 0;
    GetRexxVariableULong(gd, "N", &ulong, -1);
    GetRexxVariableULong(gd, "UNSET", &ulong, -1);
    gd->run_flags = 0;
    EXPECT_EQ(capture.Text(),
              ">>>> Exit GetRexxVariable with value \"hi\" Length: 2\r\n"
              ">>>> Exit GetRexxVariable  with value (null)\r\n"
              ">>>> Exit GetRexxVariableInteger with value \"7\"\r\n"
              ">>>> Exit GetRexxVariableInteger  with value (null)\r\n"
              ">>>> Exit GetRexxVariableULong with rc: 0: value \"7\"\r\n"
              ">>>> Exit GetRexxVariableULong with rc: 1: value (null)\r\n");
  });
}

TEST(Variables, DropReportsMissingVariables) {
  std::string seen = RunRexx("gone = 1; call probe; return symbol('GONE')", [](GlobalData *gd) {
    char gone[] = "gone";
    EXPECT_EQ(DropRexxVariable(gd, gone, 4), 0);
    char missing[] = "missing";
    EXPECT_EQ(DropRexxVariable(gd, missing, 7), 1);
  });
  EXPECT_EQ(seen, "LIT");
}

TEST(Variables, DebugLinesCutNamesAndValues) {
  RunRexx("call probe", [](GlobalData *gd) {
    TraceCapture capture(gd);
    gd->run_flags = RUNFLAG_DEBUG;
    std::string value(200, 'v');
    char name[] = "LONGVALUE";
    SetRexxVariable(gd, name, 9, value.data(), value.size());
    std::string long_name(60, 'N');
    DropRexxVariable(gd, long_name.data(), long_name.size());
    gd->run_flags = 0;
    const std::string shown(149, 'v');
    EXPECT_EQ(capture.Text(), "*DEBUG* Setting variable \"LONGVALUE\" to \"" + shown + "\".\r\n" +
                                  "*DEBUG* NOError Setting variable \"LONGVALUE\" to \"" + shown + "\". OK.\r\n" +
                                  "*DEBUG* Dropping variable \"" + std::string(49, 'N') + "\".\r\n" +
                                  "*DEBUG* Error Dropping variable \"" + std::string(49, 'N') +
                                  "\". Unknown error with RexxVariablePool().\r\n");
  });
}

TEST(Variables, StemReaders) {
  RunRexx(
      "s.0 = 3; s.1 = 'one'; s.2 = ''; s.3 = 'three';"
      "z.0 = 0; h.0 = 3; h.1 = 'a'; h.3 = 'c'; n.0 = 2; n.1 = 70000; n.2 = -4; bad.0 = 'x'; call probe",
      [](GlobalData *gd) {
        TraceCapture capture(gd);
        std::strcpy(gd->current_function, "CurlTest");
        char **strings = nullptr;
        RXSTRING stem{2, const_cast<char *>("s.")};
        ASSERT_EQ(RxStemToStringArray(gd, &stem, &strings), 3);
        EXPECT_STREQ(strings[0], "one");
        EXPECT_STREQ(strings[1], "");
        EXPECT_STREQ(strings[2], "three");

        RXSTRING empty{2, const_cast<char *>("Z.")};
        strings = reinterpret_cast<char **>(1);
        EXPECT_EQ(RxStemToStringArray(gd, &empty, &strings), 0);
        EXPECT_EQ(strings, nullptr);

        RXSTRING holes{2, const_cast<char *>("H.")};
        EXPECT_EQ(RxStemToStringArray(gd, &holes, &strings), -1);
        RXSTRING not_stem{4, const_cast<char *>("LIST")};
        EXPECT_EQ(RxStemToStringArray(gd, &not_stem, &strings), -1);
        EXPECT_NE(capture.Text().find("*ERROR* Invalid stem value of \"LIST\" in call to \"CurlTest\"."),
                  std::string::npos);
        RXSTRING bad_count{4, const_cast<char *>("BAD.")};
        EXPECT_EQ(RxStemToStringArray(gd, &bad_count, &strings), -1);

        RXSTRING numbers{2, const_cast<char *>("N.")};
        int *ints = nullptr;
        ASSERT_EQ(RxStemToIntArray(gd, &numbers, &ints), 2);
        EXPECT_EQ(ints[0], 70000);
        EXPECT_EQ(ints[1], -4);
        int16_t *shorts = nullptr;
        ASSERT_EQ(RxStemToShortArray(gd, &numbers, &shorts), 2);
        EXPECT_EQ(shorts[0], 4464);
        EXPECT_EQ(RxStemToIntArray(gd, &not_stem, &ints), -1);
      });
}

TEST(Variables, SetNumberUsesTheCountedName) {
  std::string seen = RunRexx("call probe; return count.0", [](GlobalData *gd) {
    RXSTRING name{7, const_cast<char *>("COUNT.0xyz")};
    EXPECT_EQ(SetRexxVariableNumber(gd, &name, -42), 0);
    RXSTRING none{0, nullptr};
    EXPECT_EQ(SetRexxVariableNumber(gd, &none, 1), 0);
  });
  EXPECT_EQ(seen, "-42");
}

}  // namespace
