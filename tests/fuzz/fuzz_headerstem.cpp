// The header-stem writer on any chunk, into a stem of any name. Outside a running
// program the variable pool refuses every element, so what is checked is the writer's
// own work: the line end it trims, the element name it builds, the count it answers.
#include "callbacks.h"
#include "fuzz_support.h"
#include "options.h"
#include "stems.h"

namespace {

constexpr int kRow = static_cast<int>(OptionRow("HEADERSTEM"));

// The stem name the setting would have kept: the input's first line, cut at a NUL.
char *StemName(const uint8_t *data, size_t size, size_t *used) {
  size_t length = 0;
  while (length < size && data[length] != '\n') ++length;
  *used = length < size ? length + 1 : length;
  auto *name = static_cast<char *>(std::malloc(length + 1));
  if (!name) std::abort();
  std::memcpy(name, data, length);
  name[length] = '\0';
  return name;
}

void Write(fuzz::Bytes &chunk, size_t size, size_t count) {
  if (headerstem_write_function(chunk.data(), size, count, nullptr) != size * count)
    fuzz::Fail("the writer did not take the whole chunk");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  GlobalData *gd = fuzz::Record();
  CurlPackageData *package = PackageData(gd);
  size_t used = 0;
  char *name = StemName(data, size, &used);
  if (!ReplaceSlot<char>(gd, package->string_slots[kRow], ValueKind::Text, name) ||
      !HoldPendingStem(gd, kRow, name))
    std::abort();
  package->headerstem_row = kRow;
  package->headerstem_count = 0;
  fuzz::Bytes chunk(data + used, size - used);
  Write(chunk, 1, chunk.size());
  Write(chunk, chunk.size(), 1);
  if (chunk.size() % 2 == 0) Write(chunk, 2, chunk.size() / 2);
  // A size and count whose product overflows are refused without a look at the data.
  if (headerstem_write_function(chunk.data(), SIZE_MAX / 2 + 1, 2, nullptr) != 0)
    fuzz::Fail("an overflowing size was taken");
  if (package->headerstem_count != (chunk.size() % 2 == 0 ? 3 : 2)) fuzz::Fail("a line was not counted");
  return 0;
}
