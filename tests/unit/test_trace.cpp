// Call tracing: the entry and exit lines of external functions and the line writers,
// byte for byte, and which lines each run flag lets through.
#include "fixture.h"

#include <string>

using lariat_test::Arg;

namespace {

class Trace : public lariat_test::RecordTest {
 protected:
  std::string CallLine(const char *name, const char *parentheses, int record_was_null) const {
    return "++ Call " + std::string(name) + parentheses + " from thread " + Thread() + " GlobalData: " + Address(gd) +
           " GlobalDataNull: " + std::to_string(record_was_null) + " GlobalDataDynamic: 0\r\n";
  }
};

TEST_F(Trace, CallWithoutArgumentsShowsParentheses) {
  gd->run_flags = RUNFLAG_VERBOSE;
  EXPECT_EQ(EnterRxFunction(gd, "CurlVersion", 0, nullptr), gd);
  EXPECT_EQ(Written(), "++\r\n" + CallLine("CurlVersion", "()", 0));
}

TEST_F(Trace, CallListsEachArgument) {
  gd->run_flags = RUNFLAG_VERBOSE;
  const std::string eighty(80, 'a');
  const std::string eighty_one = std::string(80, 'b') + "c";
  const std::string with_nul("ab\0cd", 5);
  RXSTRING args[] = {Arg("abc"), {0, nullptr}, Arg(eighty), Arg(eighty_one), Arg(with_nul)};
  EnterRxFunction(gd, "CurlSetopt", 5, args);
  EXPECT_EQ(Written(), "++\r\n" + CallLine("CurlSetopt", "", 0) +
                           "++   1: \"abc\" Length: 3\r\n"
                           "++   2: *No Value*\r\n"
                           "++   3: \"" +
                           eighty +
                           "\" Length: 80\r\n"
                           "++   4: \"" +
                           std::string(80, 'b') +
                           " ...\" Length: 81\r\n"
                           "++   5: \"ab\" Length: 5\r\n");
}

TEST_F(Trace, CallWithoutRecordUsesTheThreadsRecord) {
  gd->run_flags = RUNFLAG_VERBOSE;
  EXPECT_EQ(EnterRxFunction(nullptr, "CurlInit", 0, nullptr), gd);
  EXPECT_EQ(Written(), "++\r\n" + CallLine("CurlInit", "()", 1));
}

TEST_F(Trace, CurrentFunctionFollowsTheCalledNameAndIsCut) {
  EnterRxFunction(gd, "CurlInit", 0, nullptr);
  EXPECT_STREQ(gd->current_function, "CurlInit");
  EnterRxFunction(gd, "CurlPerform", 0, nullptr);
  EXPECT_STREQ(gd->current_function, "CurlPerform");

  const std::string long_name(150, 'N');
  EnterRxFunction(gd, long_name.c_str(), 0, nullptr);
  EXPECT_EQ(std::string(gd->current_function), long_name.substr(0, RXFRAME_FUNCTION_NAME_SIZE - 1));
  EXPECT_EQ(Written(), "");
}

TEST_F(Trace, ExitLinesAndCodeUnchanged) {
  EXPECT_EQ(LeaveRxFunction(gd, "Lariat", 3), 3);
  EXPECT_EQ(Written(), "");
  gd->run_flags = RUNFLAG_VERBOSE;
  EXPECT_EQ(LeaveRxFunction(gd, "Lariat", -7), -7);
  EXPECT_EQ(Written(), "++\r\n++ Exiting Lariat() with -7 from thread " + Thread() + "\r\n");
}

TEST_F(Trace, DebuggingLineShape) {
  gd->run_flags = RUNFLAG_VERBOSE;
  RxTraceCall(gd, "CurlSetopt", "Setting LONG value: %ld", 5L);
  EXPECT_EQ(Written(), ">>\r\n>> Call CurlSetopt(>> Setting LONG value: 5)\r\n");
  RxTraceCall(gd, "CurlSetopt", nullptr);
  EXPECT_EQ(Written(), ">>\r\n>> Call CurlSetopt()\r\n");
}

TEST_F(Trace, DebuggingLineWithoutRecordNamesTheSource) {
  testing::internal::CaptureStderr();
  RxTraceCall(nullptr, "CurlSetopt", "%d", 1);
  std::string text = testing::internal::GetCapturedStderr();
  const std::string head = "common/rxframe ", tail = " GlobalData: NULL\r\n";
  ASSERT_GT(text.size(), head.size() + tail.size()) << text;
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  std::string line_number = text.substr(head.size(), text.size() - head.size() - tail.size());
  EXPECT_EQ(line_number.find_first_not_of("0123456789"), std::string::npos) << text;
}

TEST_F(Trace, InternalAndErrorLines) {
  gd->run_flags = RUNFLAG_INTERNAL;
  RxSetRunFlags(gd, RUNFLAG_INTERNAL);
  RxTraceInternal(gd, "RxGetRunFlags", nullptr);
  RxTraceError(gd, "CurlInit", "*ERROR* %s", "bad");
  const std::string tail = " from thread " + Thread() + " GlobalData: " + Address(gd) + "\r\n";
  EXPECT_EQ(Written(), ">>>> Call RxSetRunFlags(4)" + tail + ">>>> Call RxGetRunFlags()" + tail +
                           ">>>> Calling CurlInit(*ERROR* bad) from thread " + Thread() + "\r\n");
}

TEST_F(Trace, WithoutRecordInternalAndErrorLinesGoToStandardError) {
  testing::internal::CaptureStderr();
  RxTraceInternal(nullptr, "RxReturn", "%d", 1);
  RxTraceError(nullptr, "CurlInit", nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), ">>>> Call RxReturn(1) from thread " + Thread() +
                                                        " GlobalData: " + Address(nullptr) + "\r\n" +
                                                        ">>>> Calling CurlInit() from thread " + Thread() + "\r\n");
}

TEST_F(Trace, PlainLineGoesToTheGivenStream) {
  RxWriteLine(gd, gd->trace_stream, "Unable to allocate %ld bytes", 9L);
  RxWriteLine(gd, gd->trace_stream, nullptr);
  RxWriteLine(gd, nullptr, "dropped");
  EXPECT_EQ(Written(), "Unable to allocate 9 bytes\r\n\r\n");
}

// Each flag setting lets through only its own kinds of line; error lines always pass.
TEST_F(Trace, RunFlagsGateTheLines) {
  struct Case {
    unsigned flags;
    bool call_lines;
    bool internal_lines;
  };
  for (const Case &c :
       {Case{0, false, false}, Case{RUNFLAG_VERBOSE, true, false}, Case{RUNFLAG_INTERNAL, false, true}}) {
    gd->run_flags = c.flags;
    RXSTRING arg = Arg("x");
    EnterRxFunction(gd, "CurlInit", 1, &arg);
    RxTraceCall(gd, "CurlSetopt", "v");
    RxTraceInternal(gd, "RxReturn", "v");
    RxTraceError(gd, "CurlInit", "e");
    LeaveRxFunction(gd, "CurlInit", 0);
    std::string text = Written();
    SCOPED_TRACE(text);
    EXPECT_NE(text.find(">>>> Calling CurlInit(e)"), std::string::npos);
    EXPECT_EQ(text.find("++ Call CurlInit") != std::string::npos, c.call_lines);
    EXPECT_EQ(text.find("++ Exiting CurlInit") != std::string::npos, c.call_lines);
    EXPECT_EQ(text.find(">> Call CurlSetopt") != std::string::npos, c.call_lines);
    EXPECT_EQ(text.find(">>>> Call RxReturn") != std::string::npos, c.internal_lines);
    // Every line is a complete CR LF line of one of the let-through kinds.
    for (size_t start = 0, end; start < text.size(); start = end + 2) {
      end = text.find("\r\n", start);
      ASSERT_NE(end, std::string::npos);
      std::string line = text.substr(start, end - start);
      bool internal = line.rfind(">>>> ", 0) == 0;
      EXPECT_TRUE(internal || (!c.internal_lines && (line.rfind("++", 0) == 0 || line.rfind(">>", 0) == 0))) << line;
    }
  }
}

TEST_F(Trace, ClosedTraceStreamWritesNothing) {
  gd->run_flags = RUNFLAG_VERBOSE | RUNFLAG_INTERNAL;
  FILE *capture = gd->trace_stream;
  gd->trace_stream = nullptr;
  RXSTRING arg = Arg("x");
  EXPECT_EQ(EnterRxFunction(gd, "CurlInit", 1, &arg), gd);
  RxTraceCall(gd, "CurlSetopt", "v");
  RxTraceInternal(gd, "RxReturn", "v");
  RxTraceError(gd, "CurlInit", "e");
  EXPECT_EQ(LeaveRxFunction(gd, "CurlInit", 4), 4);
  gd->trace_stream = capture;
  EXPECT_EQ(Written(), "");
}

}  // namespace
