// What the fuzz targets share: the calling thread's GlobalData, made once, with its
// messages written (and so formatted) to a sink, and an input held without a terminator.
#pragma once

#include "lariat.h"
#include "rxframe.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace fuzz {

inline GlobalData *Record() {
  static GlobalData *gd = [] {
    GlobalData *made = CreateGlobalData(&LariatPackage);
    if (!made || RxSetTraceFile(made, "/dev/null") != 0) std::abort();
    RxSetFunctionName(made, "Fuzz");
    return made;
  }();
  return gd;
}

// The bytes in a block of exactly their size, so that a read past the end is caught.
class Bytes {
 public:
  Bytes(const uint8_t *data, size_t size) : bytes_(data, data + size) {}
  char *data() { return bytes_.empty() ? nullptr : reinterpret_cast<char *>(bytes_.data()); }
  size_t size() const { return bytes_.size(); }
  RXSTRING Argument() { return {size(), data() ? data() : empty_}; }

 private:
  std::vector<uint8_t> bytes_;
  char empty_[1] = "";
};

// Stops the run with a message that libFuzzer reports with the input.
[[noreturn]] inline void Fail(const char *what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

}  // namespace fuzz
