// The calling thread's record with its trace stream captured in a temporary file, its
// run flags cleared and a known current function name; everything is restored afterwards.
#pragma once

#include "platform.h"
#include "rxframe.h"
#include "test_package.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace lariat_test {

class RecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gd = CreateGlobalData(TestPackage());
    ASSERT_NE(gd, nullptr);
    saved_stream_ = gd->trace_stream;
    saved_flags_ = gd->run_flags;
    std::memcpy(saved_function_, gd->current_function, sizeof saved_function_);
    capture_ = std::tmpfile();
    ASSERT_NE(capture_, nullptr);
    gd->trace_stream = capture_;
    gd->run_flags = 0;
    SetFunction("CurlTest");
  }

  void TearDown() override {
    if (!gd) return;
    gd->trace_stream = saved_stream_;
    gd->run_flags = saved_flags_;
    std::memcpy(gd->current_function, saved_function_, sizeof saved_function_);
    if (capture_) std::fclose(capture_);
  }

  // What the trace stream received since the previous call.
  std::string Written() {
    std::fflush(capture_);
    std::fseek(capture_, read_offset_, SEEK_SET);
    std::string text;
    for (int c; (c = std::fgetc(capture_)) != EOF;) text += static_cast<char>(c);
    read_offset_ = std::ftell(capture_);
    std::fseek(capture_, 0, SEEK_END);
    return text;
  }

  // As RxSetFunctionName does it: the next EnterRxFunction copies its name whatever it is.
  void SetFunction(const char *name) {
    std::snprintf(gd->current_function, sizeof gd->current_function, "%s", name);
    gd->current_function_source = nullptr;
  }

  static std::string Thread() { return std::to_string(platform::ThreadId()); }

  static std::string Address(const void *pointer) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", pointer);
    return text;
  }

  GlobalData *gd = nullptr;

 private:
  FILE *saved_stream_ = nullptr;
  unsigned saved_flags_ = 0;
  char saved_function_[RXFRAME_FUNCTION_NAME_SIZE] = {};
  FILE *capture_ = nullptr;
  long read_offset_ = 0;
};

// An argument over the bytes of text, which must outlive it.
inline RXSTRING Arg(std::string_view text) { return {text.size(), const_cast<char *>(text.data())}; }

}  // namespace lariat_test
