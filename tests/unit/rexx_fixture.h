// Runs small REXX programs in-store on the real interpreter, with one external function
// PROBE through which a test runs framework code inside the program's variable pool.
#pragma once

#include "rxframe.h"
#include "test_package.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace lariat_test {

// Redirects a record's trace stream into a temporary file for the life of the object.
class TraceCapture {
 public:
  explicit TraceCapture(GlobalData *gd) : gd_(gd), saved_(gd->trace_stream), file_(std::tmpfile()) {
    gd_->trace_stream = file_;
  }
  ~TraceCapture() {
    gd_->trace_stream = saved_;
    std::fclose(file_);
  }
  TraceCapture(const TraceCapture &) = delete;
  TraceCapture &operator=(const TraceCapture &) = delete;

  std::string Text() const {
    std::fflush(file_);
    std::string text;
    std::rewind(file_);
    for (int c; (c = std::fgetc(file_)) != EOF;) text += static_cast<char>(c);
    return text;
  }

 private:
  GlobalData *gd_;
  FILE *saved_;
  FILE *file_;
};

using Probe = std::function<void(GlobalData *)>;

inline Probe &CurrentProbe() {
  static Probe probe;
  return probe;
}

inline APIRET APIENTRY ProbeHandler(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING result) {
  CurrentProbe()(GetGlobalData());
  result->strlength = 0;
  return 0;
}

// Runs source with PROBE bound to probe and returns what the program returns.
inline std::string RunRexx(const std::string &source, Probe probe) {
  GlobalData *gd = CreateGlobalData(TestPackage());
  if (!gd->trace_stream) gd->trace_stream = stderr;
  CurrentProbe() = std::move(probe);
  RexxRegisterFunctionExe("PROBE", ProbeHandler);
  std::string program = source;
  RXSTRING instore[2] = {{program.size(), program.data()}, {0, nullptr}};
  char buffer[256];
  RXSTRING result{sizeof buffer, buffer};
  SHORT rc = 0;
  auto started =
      static_cast<long>(RexxStart(0, nullptr, "probe_test", instore, "SYSTEM", RXCOMMAND, nullptr, &rc, &result));
  RexxFreeMemory(instore[1].strptr);
  EXPECT_EQ(started, 0) << source;
  std::string returned = result.strptr ? std::string(result.strptr, result.strlength) : std::string();
  if (result.strptr && result.strptr != buffer) RexxFreeMemory(result.strptr);
  return returned;
}

}  // namespace lariat_test
